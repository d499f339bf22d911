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

std::string TestPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("professions_app_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string ScriptPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

int RunProgram(const std::string& args, std::string* output) {
    const std::string log = TestPath("program.out");
    const std::string cmd = std::string(PROFESSIONS_BINARY) + " --data-dir " + TestPath("data") + " " + args +
                            " >" + log + " 2>&1";
    const int rc = std::system(cmd.c_str());
    if (output) *output = ReadText(log);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    std::array<int, 3> rgb{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    SDL_FreeSurface(rgba);
    return rgb;
}

double Rms(const Engine::AudioClip& clip, double from, double to) {
    const auto channels = static_cast<std::size_t>(clip.channels());
    const auto& data = clip.data();
    const auto frameAt = [&](double seconds) {
        if (!std::isfinite(seconds)) return data.size();
        return std::min(data.size(), static_cast<std::size_t>(seconds * clip.frequency()) * channels);
    };
    const std::size_t first = frameAt(from), last = frameAt(to);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(data[i]) * data[i];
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
    EXPECT_GT(board[1], board[0] + 40) << "the green board of the school room, got " << Rgb(board);
}

void ExpectRoundTrip(const std::string& scene, const std::string& script, int frames, int seed,
                     const std::string& more) {
    const std::string log = TestPath(scene + "_round_trip.log");
    const std::string end = TestPath(scene + "_round_trip_end.png");
    std::string out;
    const int rc = RunProgram("--headless --seed " + std::to_string(seed) + " --frames " +
                                  std::to_string(frames) + " --log-file " + log + " --screenshot " + end +
                                  " --input-script " + ScriptPath(script) + more,
                              &out);
    ASSERT_EQ(rc, 0) << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"InitScene", "MainMenu", "SchoolRoom", scene, "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

}  // namespace Professions::Testing
