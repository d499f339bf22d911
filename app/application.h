// The application: command line, start-up and the main loop, with or without a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Professions {

struct Options {
    bool headless = false;
    long frames = -1;             // -1: until the window closes or the game quits
    double fixedDt = 1.0 / 60.0;  // headless frame step in seconds
    bool realTime = false;        // headless, but on the real clock
    std::string scene;            // start here instead of the first scene of the build
    std::string logFile;
    std::string platform;
    std::string dataDir;
    std::optional<unsigned> seed;
    std::string assetsDir;
    std::string screenshot;     // write this PNG after screenshotFrame frames
    long screenshotFrame = -1;  // -1: after the last frame
    int width = 1280, height = 720;
    std::string inputScript;  // play this input script (tests and scripted play)
    std::string audioOut;     // write the rendered sound to this WAV file (mixes to memory)
    std::string ads;          // the advertising stand-in's script ("fill=1,show=3,...")
    bool help = false;
    std::optional<bool> development;  // overrides whether this is a development build
};

// Parses argv; on a bad option returns nullopt and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

// Runs the game; returns the process exit code (0 when all went well).
int RunApplication(int argc, char** argv);
int Run(const Options& options);

}  // namespace Professions
