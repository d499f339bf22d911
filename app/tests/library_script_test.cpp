// The librarian played by the program itself from input scripts: the whole round trip from the
// boot through the main menu, the school room's board and a kid to three served visitors and
// back in the school room, the library scene on its own, with pictures of the wish and of the
// end, and a soak of random taps. The scripts tap every shelf by name, round after round: taps before a wish
// do nothing, a wrong shelf only sounds, the shelf with the wanted book serves the visitor, so they serve the
// three visitors whatever the shuffled shelves hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

TEST(LibraryScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeVisitorsAndBack) {
    ExpectRoundTrip("LibraryGame", {.frames = 3800, .script = ScriptPath("hub_to_library_and_back.json")});
}

TEST(LibraryScriptTest, TheLibraryAloneShowsTheWishAndServesThreeVisitors) {
    const std::string wish = TestPath("wish.png");
    // The first visitor thinks of its book about 6.5 s in.
    ASSERT_TRUE(Plays({.scene = "LibraryGame", .frames = 400, .screenshot = wish}));
    const auto cloud = PixelOf(wish, 325, 410);
    EXPECT_GT(cloud[2], 215) << "the thinking cloud beside the visitor's head, got " << Rgb(cloud);

    ExpectAloneThenSchoolRoom(
        {.scene = "LibraryGame", .frames = 2800, .script = ScriptPath("library_three_visitors.json")});
}

// Ten minutes of game time: the way into the library, then seeded random taps anywhere on the
// screen, which serve visitors, pick professions and kids in the school room, and go round the
// hub and the library again and again; the run ends cleanly with nothing logged as an error.
TEST(LibraryScriptTest, TenMinutesOfRandomTapsFromTheHubThroughTheLibraryAndBackAgain) {
    nlohmann::json steps = HubSteps("Librarian");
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
    const std::string log = TestPath("soak.log");
    ASSERT_TRUE(Plays({.seed = 11, .frames = 39000, .script = WriteScript("soak.json", steps), .log = log}));
    const std::string text = ReadText(log);
    EXPECT_FALSE(HasErrors(text)) << text;
    const std::vector<std::string> scenes = ActiveScenes(text);
    EXPECT_GE(std::count(scenes.begin(), scenes.end(), "LibraryGame"), 2) << text;
}

}  // namespace
}  // namespace Professions::Testing
