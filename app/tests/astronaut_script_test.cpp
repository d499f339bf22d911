// The astronaut played by the program itself from input scripts: the whole round trip from the
// boot through the main menu, the school room's board and a kid to four heaps, the spaceship
// and back in the school room; the field on its own with pictures of its main moments; and a
// soak of random taps. The scripts tap the three rocks' places on the screen again and again:
// the camera moves on by one heap's distance between heaps, so every heap's rocks lie at the
// same places; a first tap breaks a rock, a tap on its place then taps the artifact it showed,
// a wrong one only sounds, and the task's artifact is picked up, whatever the draw hid where.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

TEST(AstronautScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToTheSpaceshipAndBack) {
    ExpectRoundTrip("Astronaut", {.frames = 4300, .script = ScriptPath("hub_to_astronaut_and_back.json")});
}

// Pictures of the field at its main moments, each checked for what a child should see there.
TEST(AstronautScriptTest, TheFieldAloneShowsTheTasksTicksThemAndBoardsTheShip) {
    struct Moment {
        int frame;
        const char* name;
        int x, y;
        bool (*looks)(const std::array<int, 3>&);
        const char* expected;
    };
    const Moment moments[] = {
        {90, "walk_in", 290, 445, [](const auto& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; },
         "the astronaut's white suit at the field's edge"},
        {440, "tasks", 370, 82, [](const auto& p) { return p[0] > 240 && p[1] > 240 && p[2] > 230; },
         "the white task panel at the top"},
        {440, "fourth_task", 815, 60,
         [](const auto& p) {
             return std::abs(p[0] - 233) + std::abs(p[1] - 222) + std::abs(p[2] - 253) > 60;
         },
         "the fourth artifact's picture in its slot"},
        {760, "first_tick", 482, 118, [](const auto& p) { return p[1] > p[0] + 60 && p[1] > p[2] + 40; },
         "the green tick on the first task"},
        {2250, "boarding", 857, 230, [](const auto& p) { return p[0] > 170 && p[1] < 110 && p[2] < 110; },
         "the red nose of the spaceship"},
    };
    const ProgramRun field{.scene = "Astronaut", .script = ScriptPath("astronaut_expedition.json")};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const std::string png = TestPath(std::string("astronaut_") + m.name + ".png");
        ASSERT_TRUE(Plays(field.At(m.frame, png)));
        const auto p = PixelOf(png, m.x, m.y);
        EXPECT_TRUE(m.looks(p)) << m.expected << ", got " << Rgb(p);
    }
    ExpectAloneThenSchoolRoom(field.At(3000));
}

// Five minutes of game time: the field, then seeded random taps anywhere on the screen, which
// break rocks, tap artifacts right and wrong, and after the launch pick professions and kids in
// the school room and go round again; the run ends cleanly with nothing logged as an error.
TEST(AstronautScriptTest, FiveMinutesOfRandomTapsOnTheFieldAndBeyond) {
    nlohmann::json steps = nlohmann::json::array();
    std::mt19937 random(31);
    std::uniform_real_distribution<float> x(0, 1280), y(0, 720), wait(0.05f, 0.5f);
    for (float t = 0; t < 300;) {
        steps.push_back({{"type", "tap"}, {"screen", {x(random), y(random)}}});
        const float w = wait(random);
        steps.push_back({{"type", "wait"}, {"seconds", w}});
        t += w + 2.f / 60.f;
    }
    const std::string log = TestPath("astronaut_soak.log");
    ASSERT_TRUE(Plays({.scene = "Astronaut",
                       .seed = 9,
                       .frames = 19000,
                       .script = WriteScript("astronaut_soak.json", steps),
                       .log = log}));
    const std::string text = ReadText(log);
    EXPECT_FALSE(HasErrors(text)) << text;
    const std::vector<std::string> scenes = ActiveScenes(text);
    ASSERT_GE(scenes.size(), 2u) << text;
    EXPECT_EQ(scenes[1], "SchoolRoom") << "random taps finish the expedition too";
}

}  // namespace
}  // namespace Professions::Testing
