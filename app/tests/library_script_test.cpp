// The librarian played by the program itself from input scripts: the whole round trip from the
// boot through the main menu, the school room's board and a kid to three served visitors and
// back in the school room, the library scene on its own, with pictures of the wish and of the
// end, and a soak of random taps. The scripts tap every shelf by name, round after round: taps before a wish
// do nothing, a wrong shelf only sounds, the shelf with the wanted book serves the visitor, so they serve the
// three visitors whatever the shuffled shelves hold.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

std::string TestPath(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("professions_library_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string ScriptPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

int RunProgram(const std::string& args, std::string* output) {
    const std::string out = TestPath("program.out");
    const std::string cmd = std::string(PROFESSIONS_BINARY) + " --data-dir " + TestPath("data") + " " + args +
                            " >" + out + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    *output = s.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scenes the log reports as active, in order.
std::vector<std::string> ActiveScenes(const std::string& log) {
    std::vector<std::string> scenes;
    std::istringstream lines(log);
    const std::string marker = "Active scene: ";
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find(marker); at != std::string::npos)
            scenes.push_back(line.substr(at + marker.size()));
    return scenes;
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

bool HasErrors(const std::string& log) {
    return log.find("[Error]") != std::string::npos || log.find("[Exception]") != std::string::npos;
}

// The school room's green board fills the middle of the picture.
void ExpectSchoolRoom(const std::string& png) {
    const auto board = PixelOf(png, 640, 250);
    EXPECT_GT(board[1], board[0] + 40)
        << "the green board of the school room, got " << board[0] << "," << board[1] << "," << board[2];
}

TEST(LibraryScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeVisitorsAndBack) {
    const std::string log = TestPath("round_trip.log");
    const std::string end = TestPath("round_trip_end.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 5 --frames 3800 --log-file " + log + " --screenshot " + end +
                             " --input-script " + ScriptPath("hub_to_library_and_back.json"),
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"InitScene", "MainMenu", "SchoolRoom", "LibraryGame",
                                               "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

TEST(LibraryScriptTest, TheLibraryAloneShowsTheWishAndServesThreeVisitors) {
    const std::string wish = TestPath("wish.png");
    std::string out;
    // The first visitor thinks of its book about 6.5 s in.
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene LibraryGame --frames 400 --screenshot " + wish, &out),
              0)
        << out;
    const auto cloud = PixelOf(wish, 325, 410);
    EXPECT_GT(cloud[2], 215) << "the thinking cloud beside the visitor's head, got " << cloud[0] << ","
                             << cloud[1] << "," << cloud[2];

    const std::string log = TestPath("library.log");
    const std::string end = TestPath("library_end.png");
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene LibraryGame --frames 2800 --log-file " + log +
                             " --screenshot " + end + " --input-script " +
                             ScriptPath("library_three_visitors.json"),
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"LibraryGame", "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

// Ten minutes of game time: the way into the library, then seeded random taps anywhere on the
// screen, which serve visitors, pick professions and kids in the school room, and go round the
// hub and the library again and again; the run ends cleanly with nothing logged as an error.
TEST(LibraryScriptTest, TenMinutesOfRandomTapsFromTheHubThroughTheLibraryAndBackAgain) {
    std::ifstream in(ScriptPath("hub_to_library_and_back.json"));
    const nlohmann::json round = nlohmann::json::parse(in);
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : round["steps"]) {
        if (step.value("object", "").starts_with("Shelf")) break;
        steps.push_back(step);
    }
    std::mt19937 random(23);
    std::uniform_real_distribution<float> x(-8.5f, 8.5f), y(-4.8f, 4.8f), wait(0.1f, 0.6f);
    for (float t = 0; t < 600;) {
        steps.push_back({{"type", "tap"}, {"world", {x(random), y(random)}}});
        const float w = wait(random);
        steps.push_back({{"type", "wait"}, {"seconds", w}});
        t += w + 2.f / 60.f;
    }
    const std::string script = TestPath("soak.json");
    std::ofstream(script) << nlohmann::json{{"steps", steps}}.dump();

    const std::string log = TestPath("soak.log");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 9 --frames 39000 --log-file " + log + " --input-script " + script,
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    EXPECT_FALSE(HasErrors(text)) << text;
    const std::vector<std::string> scenes = ActiveScenes(text);
    EXPECT_GE(std::count(scenes.begin(), scenes.end(), "LibraryGame"), 2) << text;
}

}  // namespace
