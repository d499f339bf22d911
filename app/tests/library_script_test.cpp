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

#include "app/tests/program_run.h"

namespace {

using Professions::Testing::ActiveScenes;
using Professions::Testing::PixelOf;
using Professions::Testing::ReadText;
using Professions::Testing::RunProgram;
using Professions::Testing::ScriptPath;
using Professions::Testing::TestPath;

bool HasErrors(const std::string& log) {
    return log.find("[Error]") != std::string::npos || log.find("[Exception]") != std::string::npos;
}

// The school room's green board fills the middle of the picture.
void ExpectSchoolRoom(const std::string& png) {
    const auto board = PixelOf(png, 640, 250);
    EXPECT_GT(board[1], board[0] + 40)
        << "the green board of the school room, got " << board[0] << "," << board[1] << "," << board[2];
}

// The board shuffles the offered professions with the seeded random source, so which button
// holds the librarian depends on the seed and on the scenes in the build: the script is played
// with each button in turn until the one that leads to the library.
nlohmann::json WithButton(nlohmann::json script, int button) {
    for (auto& step : script["steps"])
        if (step.value("object", "") == "Profession Button 1")
            step["object"] = "Profession Button " + std::to_string(button);
    return script;
}

nlohmann::json RoundTripScript() {
    std::ifstream in(ScriptPath("hub_to_library_and_back.json"));
    return nlohmann::json::parse(in);
}

TEST(LibraryScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeVisitorsAndBack) {
    const std::string log = TestPath("round_trip.log");
    const std::string end = TestPath("round_trip_end.png");
    const std::string script = TestPath("round_trip.json");
    std::string text, out;
    int status = -1;
    for (int button = 1; button <= 9; ++button) {
        std::ofstream(script) << WithButton(RoundTripScript(), button).dump();
        out.clear();
        status = RunProgram("--headless --seed 5 --frames 3800 --log-file " + log + " --screenshot " + end +
                                " --input-script " + script,
                            &out);
        text = ReadText(log);
        const std::vector<std::string> scenes = ActiveScenes(text);
        if (scenes.size() > 3 && scenes[3] == "LibraryGame") break;
    }
    ASSERT_EQ(status, 0) << out;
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
    // The way in: the board's button that leads to the library with this seed.
    nlohmann::json steps = nlohmann::json::array();
    for (int button = 1; button <= 9 && steps.empty(); ++button) {
        nlohmann::json wayIn = nlohmann::json::array();
        const nlohmann::json round = WithButton(RoundTripScript(), button);
        for (const auto& step : round["steps"]) {
            if (step.value("object", "").starts_with("Shelf")) break;
            wayIn.push_back(step);
        }
        const std::string probe = TestPath("soak_way_in.json");
        std::ofstream(probe) << nlohmann::json{{"steps", wayIn}}.dump();
        const std::string probeLog = TestPath("soak_way_in.log");
        // Each probe and the soak itself start from an empty data folder, so all start alike.
        const std::string data = TestPath("soak_probe_" + std::to_string(button));
        std::filesystem::create_directories(data);
        RunProgram("--headless --seed 9 --frames 3000 --data-dir " + data + " --log-file " + probeLog +
                   " --input-script " + probe);
        const std::vector<std::string> scenes = ActiveScenes(ReadText(probeLog));
        if (std::ranges::find(scenes, "LibraryGame") != scenes.end()) steps = wayIn;
    }
    ASSERT_FALSE(steps.empty()) << "no button of the board leads to the library";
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

    const std::string data = TestPath("soak_data");
    std::filesystem::create_directories(data);
    const std::string log = TestPath("soak.log");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 9 --frames 39000 --data-dir " + data + " --log-file " + log +
                             " --input-script " + script,
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    EXPECT_FALSE(HasErrors(text)) << text;
    const std::vector<std::string> scenes = ActiveScenes(text);
    EXPECT_GE(std::count(scenes.begin(), scenes.end(), "LibraryGame"), 2) << text;
}

}  // namespace
