// The road repair played by the program itself from input scripts: the whole round trip from
// the boot through the main menu, the school room's board and a kid, through the intro, three
// drilled and filled pits, the roller and the painter, to the outro and back in the school
// room; and the scene on its own, with pictures of its main moments.
//
// The pits are drawn at random and the walks differ with the pit, so the script does not know
// which pit is where in time: it taps every pit's place again and again, and then carries
// shovelfuls, in alternating blocks. Taps and drags that land in the wrong phase touch nothing
// (a pit nobody listens to, the shovel game's backdrop, the grass), so the blocks add up to a
// whole play whatever was drawn.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

using nlohmann::json;

// World units on the 1280x720 screen once the camera rests on the road (size 5 at the origin).
json Screen(float x, float y) {
    return json::array({640 + 72 * x, 360 + 72 * y});
}
json Wait(double seconds) {
    return {{"type", "wait"}, {"seconds", seconds}};
}
json TapWorld(float x, float y) {
    return {{"type", "tap"}, {"world", {x, y}}};
}
json DragWorld(std::vector<std::pair<float, float>> points, double seconds) {
    json list = json::array();
    for (auto [x, y] : points) list.push_back(Screen(x, y));
    return {{"type", "drag"}, {"points", list}, {"seconds", seconds}};
}

constexpr std::pair<float, float> kPits[] = {
    {-5.4f, -0.95f}, {-2.6f, -3.15f}, {0.4f, -0.95f}, {3.3f, -3.15f}, {6.1f, -0.95f}};

// The intro, then the whole game of the road.
void AppendRoadRepair(json& steps) {
    steps.push_back(Wait(8));
    for (int block = 0; block < 6; ++block) {
        // Choosing and drilling: every pit's place, once every 1.25 s, for 12.5 s.
        for (int round = 0; round < 10; ++round)
            for (auto [x, y] : kPits) {
                steps.push_back(TapWorld(x, y));
                steps.push_back(Wait(0.22));
            }
        // Shovelfuls from the heap to the pit.
        for (int i = 0; i < 6; ++i) {
            steps.push_back(
                DragWorld({{0.2f, 1.6f}, {-3.8f, -0.3f}, {-3.8f, -0.4f}, {4.2f, -0.9f}, {4.2f, -1.0f}}, 1.2));
            steps.push_back(Wait(0.4));
        }
    }
    // The roller: both lanes in both directions, three times over.
    for (int round = 0; round < 3; ++round)
        for (bool ltr : {true, false})
            for (float y : {-0.65f, -2.85f}) {
                const float from = ltr ? -6.6f : 6.6f;
                steps.push_back(DragWorld({{from, y}, {ltr ? 8.5f : -8.5f, y}}, 0.8));
                steps.push_back(Wait(2.8));
            }
    // The painter, then the outro.
    for (int i = 0; i < 2; ++i) {
        steps.push_back(DragWorld({{-6.8f, -1.6f}, {8.8f, -1.6f}}, 1.2));
        steps.push_back(Wait(3));
    }
    steps.push_back(Wait(8));
}

// Each run ends some seconds after the return to the school room, before the school room
// chooses a profession by itself and moves on.
TEST(RoadRepairScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToTheNewRoadAndBack) {
    // The way from the boot to the board's road repair and a kid.
    json steps = HubSteps("RoadRepair");
    AppendRoadRepair(steps);
    ExpectRoundTrip("RoadRepair", {.frames = 12950, .script = WriteScript("road_trip.json", steps)});
}

// The scene alone: pictures of the intro, the street waiting for a pit, the shovel game and the
// end, each checked for what a child should see there.
TEST(RoadRepairScriptTest, TheRoadAloneShowsItsMomentsAndEndsInTheSchoolRoom) {
    json steps = json::array();
    AppendRoadRepair(steps);
    const ProgramRun road{.scene = "RoadRepair", .script = WriteScript("road.json", steps)};
    struct Moment {
        const char* name;
        int frame;
        int x, y;
        // The colour expected there, each channel within 40.
        std::array<int, 3> colour;
        const char* what;
    };
    // Pixels from the top-left corner.
    const Moment moments[] = {
        {"road_intro.png",
         60,
         640,
         700,
         {0x5b, 0x60, 0x68},
         "the road at the bottom while the camera is high"},
        {"road_choice.png",
         560,
         640,
         700,
         {0xd8, 0xcf, 0xc0},
         "the sidewalk at the bottom once the camera rests"},
        {"road_shovel.png", 1350, 1100, 150, {0xff, 0xf3, 0xd6}, "the shovel game's light backdrop"},
    };
    for (const Moment& m : moments) {
        const std::string png = TestPath(m.name);
        ASSERT_TRUE(Plays(road.At(m.frame, png)));
        const auto p = PixelOf(png, m.x, m.y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[static_cast<std::size_t>(i)], m.colour[static_cast<std::size_t>(i)], 40)
                << m.what << " in " << m.name << ": got " << Rgb(p);
    }
    ExpectAloneThenSchoolRoom(road.At(11600));
}

}  // namespace
}  // namespace Professions::Testing
