// What the app's tests share for running the program itself and reading what it wrote: a
// folder of this test process's own, the program run with its output, PNG pixels, the
// loudness of a recording, and the scenes a log reports as active.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace Engine {
class AudioClip;
}

namespace Professions::Testing {

// A file in this test process's own folder: tests run in parallel, and none may touch
// another's files or the user's real data folder.
std::string TestPath(const std::string& name);
// A file of app/tests/data (input scripts, scenes).
std::string ScriptPath(const std::string& name);
// Runs the program with `args` and a data folder of this process; its output (stdout and
// stderr) into `output` when given. The exit code, -1 when it did not exit.
int RunProgram(const std::string& args, std::string* output = nullptr);
std::string ReadText(const std::string& path);
// One pixel of a PNG, origin top-left, as 0-255 components; -1s when unreadable.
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
// Plays a hub round-trip script from the boot for `frames` frames and expects the scenes
// InitScene, MainMenu, SchoolRoom, `scene`, SchoolRoom, a log free of errors and the school
// room's board on the last picture. `more` is added to the program's arguments.
void ExpectRoundTrip(const std::string& scene, const std::string& script, int frames, int seed = 5,
                     const std::string& more = "");

}  // namespace Professions::Testing
