// What the app's tests share for running the program itself and reading what it wrote: a
// folder of this test process's own, input scripts written there, the program run with its
// output, PNG pixels, the loudness of a recording, the scenes a log reports as active, and
// the checks of a play that ends back in the school room.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {
class AudioClip;
}

namespace Professions::Testing {

// A file in this test process's own folder: tests run in parallel, and none may touch
// another's files or the user's real data folder.
std::string TestPath(const std::string& name);
// A file of app/tests/data (input scripts, scenes).
std::string ScriptPath(const std::string& name);
// Writes an input script of `steps` to TestPath(name); its path.
std::string WriteScript(const std::string& name, const nlohmann::json& steps);
// The steps of the library's round trip up to its first shelf (from the boot through the main
// menu to the board, the profession and a kid), with the board's `profession` tapped.
nlohmann::json HubSteps(const std::string& profession);
// Runs the program with `args` and a data folder of this process; its output (stdout and
// stderr) into `output` when given. The exit code, -1 when it did not exit.
int RunProgram(const std::string& args, std::string* output = nullptr);

// Frames of the headless clock's default step per second, and the frames of `seconds`.
constexpr double kFramesPerSecond = 60;
int FramesIn(double seconds);

// One headless run of the program; a call site names only what differs from these.
struct ProgramRun {
    // Where it starts; the first scene of the build when empty.
    std::string scene;
    int seed = 5;
    int frames = 0;
    // The path of an input script; none when empty.
    std::string script;
    // A resources folder in place of the shipped one; the shipped one when empty.
    std::string assets;
    // Where to write the log and the last frame's picture; nothing when empty.
    std::string log;
    std::string screenshot;

    // This run for `frames` frames, with its last picture at `png` when given.
    ProgramRun At(int frames, std::string png = {}) const;
};
// The program's arguments for `run`.
std::string Arguments(const ProgramRun& run);
// Plays `run`: a failure, with the program's output, unless it exits with 0.
::testing::AssertionResult Plays(const ProgramRun& run);

// The whole of a text file; empty when it cannot be read.
std::string ReadText(const std::string& path);
// One pixel of a PNG, origin top-left, as 0-255 components; -1s when unreadable or outside it.
std::array<int, 3> PixelOf(const std::string& png, int x, int y);
// Root mean square of the seconds [from, to) of a clip, over every channel.
double Rms(const Engine::AudioClip& clip, double from = 0,
           double to = std::numeric_limits<double>::infinity());
// The scenes a log reports as active ("Active scene: <name>"), in order.
std::vector<std::string> ActiveScenes(const std::string& log);
// Whether a log holds an error or an exception line.
bool HasErrors(const std::string& log);
// A pixel as "r,g,b".
std::string Rgb(const std::array<int, 3>& pixel);
// Expects the school room's green board on a screenshot, at a corner of it that neither the
// board's buttons nor the big icon of a chosen profession cover (its left edge, between the rows).
void ExpectSchoolRoom(const std::string& png);
// Plays `run` with a log and a last picture named after `name` and expects the scenes
// `scenes` in the log, a log free of errors and the school room's board on the last picture.
// The log's text, for further checks.
std::string ExpectEndsInSchoolRoom(const std::string& name, ProgramRun run,
                                   const std::vector<std::string>& scenes);
// A round trip from the boot: the scenes InitScene, MainMenu, SchoolRoom, `scene`, SchoolRoom.
void ExpectRoundTrip(const std::string& scene, const ProgramRun& run);
// `run.scene` on its own, then the school room.
void ExpectAloneThenSchoolRoom(const ProgramRun& run);

}  // namespace Professions::Testing
