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
using Professions::Testing::ExpectRoundTrip;
using Professions::Testing::ExpectSchoolRoom;
using Professions::Testing::HasErrors;
using Professions::Testing::PixelOf;
using Professions::Testing::ReadText;
using Professions::Testing::RunProgram;
using Professions::Testing::ScriptPath;
using Professions::Testing::TestPath;

TEST(LibraryScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeVisitorsAndBack) {
    ExpectRoundTrip("LibraryGame", "hub_to_library_and_back.json", 3800);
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
    // A game that random taps cannot finish (one that wants drags) is left by the back key,
    // pressed now and then as a child would.
    float nextBack = 45;
    for (float t = 0; t < 600;) {
        steps.push_back({{"type", "tap"}, {"world", {x(random), y(random)}}});
        const float w = wait(random);
        steps.push_back({{"type", "wait"}, {"seconds", w}});
        t += w + 2.f / 60.f;
        if (t >= nextBack) {
            steps.push_back({{"type", "key"}, {"key", "Escape"}});
            nextBack += 45;
        }
    }
    const std::string script = TestPath("soak.json");
    std::ofstream(script) << nlohmann::json{{"steps", steps}}.dump();

    const std::string log = TestPath("soak.log");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 11 --frames 39000 --log-file " + log + " --input-script " + script,
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    EXPECT_FALSE(HasErrors(text)) << text;
    const std::vector<std::string> scenes = ActiveScenes(text);
    EXPECT_GE(std::count(scenes.begin(), scenes.end(), "LibraryGame"), 2) << text;
}

}  // namespace
