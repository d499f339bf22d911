// The app tests' shared support behind program_run.h.
#include "app/tests/program_run.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/audio/clip.h"

namespace Professions::Testing {

// Runs the built program as a child process through the shell and judges it by what it leaves
// behind. Arguments turns a ProgramRun into a command line, Plays hands that to RunProgram and
// makes an assertion result of the exit code, and the Expect helpers then read the log and the
// last picture. TestPath's folder carries the process id, so runs of one process share a data
// folder and an output file and have to follow one another.
std::string TestPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("professions_app_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Starts from this source file's path as the compiler saw it, so the source tree must still be
// there when the tests run.
std::string ScriptPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

std::string WriteScript(const std::string& name, const nlohmann::json& steps) {
    const std::string path = TestPath(name);
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before its path is returned.
    std::ofstream(path) << nlohmann::json{{"steps", steps}}.dump();
    return path;
}

nlohmann::json HubSteps(const std::string& profession) {
    std::ifstream in(ScriptPath("hub_to_library_and_back.json"));
    const nlohmann::json round = nlohmann::json::parse(in);
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : round["steps"]) {
        // The first shelf step ends the copy and is itself left out. Steps without an "object"
        // read as empty text here and are copied unchanged.
        if (step.value("object", "").starts_with("Shelf")) break;
        nlohmann::json s = step;
        // Whatever profession the recording taps is swapped by prefix: with "RoadRepair" the step
        // taps "Profession RoadRepair".
        if (s.value("object", "").starts_with("Profession ")) s["object"] = "Profession " + profession;
        steps.push_back(s);
    }
    return steps;
}

int RunProgram(const std::string& args, std::string* output) {
    const std::string log = TestPath("program.out");
    const std::string cmd = std::string(PROFESSIONS_BINARY) + " --data-dir " + TestPath("data") + " " + args +
                            " >" + log + " 2>&1";
    const int rc = std::system(cmd.c_str());
    if (output) *output = ReadText(log);
    // std::system returns a wait status, not the exit code, and WEXITSTATUS means something only
    // after a normal exit.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

int FramesIn(double seconds) {
    // The cast drops a partial frame: 0.99 s is 59.4 frames and gives 59.
    return static_cast<int>(seconds * kFramesPerSecond);
}

// Works on a copy, so one base run can serve several pictures. Leaving out `png` clears the
// screenshot path the base run had.
ProgramRun ProgramRun::At(int frameCount, std::string png) const {
    ProgramRun run = *this;
    run.frames = frameCount;
    run.screenshot = std::move(png);
    return run;
}

// Seed and frames are always passed, while an empty field leaves its flag out and the program's
// own default stands.
std::string Arguments(const ProgramRun& run) {
    std::string args = "--headless --seed " + std::to_string(run.seed);
    if (!run.scene.empty()) args += " --scene " + run.scene;
    args += " --frames " + std::to_string(run.frames);
    if (!run.assets.empty()) args += " --assets " + run.assets;
    if (!run.log.empty()) args += " --log-file " + run.log;
    if (!run.screenshot.empty()) args += " --screenshot " + run.screenshot;
    if (!run.script.empty()) args += " --input-script " + run.script;
    return args;
}

::testing::AssertionResult Plays(const ProgramRun& run) {
    std::string out;
    const int rc = RunProgram(Arguments(run), &out);
    if (rc == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the program exited with " << rc << " from " << Arguments(run) << "\n"
           << out;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::array<int, 3> PixelOf(const std::string& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return {-1, -1, -1};
    // Whatever format the PNG has, this one puts the bytes of a pixel in the order red, green,
    // blue, alpha, which the indexing below counts on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return {-1, -1, -1};
    if (x < 0 || y < 0 || x >= rgba->w || y >= rgba->h) {
        SDL_FreeSurface(rgba);
        return {-1, -1, -1};
    }
    // Rows are stepped by pitch because a surface may pad them beyond four bytes a pixel. At x =
    // 340 the components are bytes 1360, 1361 and 1362 of the row.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    std::array<int, 3> rgb{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    SDL_FreeSurface(rgba);
    return rgb;
}

double Rms(const Engine::AudioClip& clip, double from, double to) {
    const auto channels = static_cast<std::size_t>(clip.channels());
    const auto& data = clip.data();
    const auto frameAt = [&](double seconds) {
        // The default end is infinity, which has no valid conversion to an integer, so it becomes
        // the end of the data first.
        if (!std::isfinite(seconds)) return data.size();
        // Whole frames are counted before multiplying by the channels, so a range starts on the
        // first channel: 0.5 s at 44100 Hz in stereo is index 44100.
        return std::min(data.size(), static_cast<std::size_t>(seconds * clip.frequency()) * channels);
    };
    const std::size_t first = frameAt(from), last = frameAt(to);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(data[i]) * data[i];
    // An empty or reversed range gives 0 instead of a division by zero or a wrapped unsigned
    // difference.
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

std::vector<std::string> ActiveScenes(const std::string& log) {
    std::vector<std::string> scenes;
    std::istringstream lines(log);
    const std::string marker = "Active scene: ";
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find(marker); at != std::string::npos)
            scenes.push_back(line.substr(at + marker.size()));
    return scenes;
}

bool HasErrors(const std::string& log) {
    return log.find("[Error]") != std::string::npos || log.find("[Exception]") != std::string::npos;
}

std::string Rgb(const std::array<int, 3>& pixel) {
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

void ExpectSchoolRoom(const std::string& png) {
    const auto board = PixelOf(png, 340, 215);
    // Green must lead red by more than 40: 60 against 101 passes, 60 against 100 does not. An
    // unreadable picture gives -1 for both and fails too.
    EXPECT_GT(board[1], board[0] + 40) << "the green board of the school room, got " << Rgb(board);
}

std::string ExpectEndsInSchoolRoom(const std::string& name, ProgramRun run,
                                   const std::vector<std::string>& scenes) {
    // `run` is a copy, and any log or screenshot path the caller set is replaced here.
    run.log = TestPath(name + ".log");
    run.screenshot = TestPath(name + "_end.png");
    // A failed play ends the checks here, so its output is reported without further failures from
    // a log or picture that may not exist.
    if (const auto played = Plays(run); !played) {
        ADD_FAILURE() << played.message();
        return {};
    }
    const std::string text = ReadText(run.log);
    EXPECT_EQ(ActiveScenes(text), scenes) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(run.screenshot);
    return text;
}

void ExpectRoundTrip(const std::string& scene, const ProgramRun& run) {
    ExpectEndsInSchoolRoom(scene + "_round_trip", run,
                           {"InitScene", "MainMenu", "SchoolRoom", scene, "SchoolRoom"});
}

// `run.scene` must be set: it names the files and is also the first scene expected in the log.
void ExpectAloneThenSchoolRoom(const ProgramRun& run) {
    ExpectEndsInSchoolRoom(run.scene + "_alone", run, {run.scene, "SchoolRoom"});
}

}  // namespace Professions::Testing
