// The window cleaner played by the program itself from input scripts: the whole round trip from
// the boot through the main menu, the school room's board and a kid to the building, every dirty
// window washed, and back in the school room; and the building on its own, with pictures of the
// dirty front, of a window being soaped and of the end. The scripts repeat one round of input
// whatever the game waits for: a tap on every window (only a dirty one answers, while the game
// waits for a window) and the three instruments dragged over the window from their common
// waiting point (the camera is zoomed on the window then, so the screen points are the same for
// every window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

TEST(CleanerScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToEveryWindowWashedAndBack) {
    ExpectRoundTrip("CleanMaster", {.frames = 4200, .script = ScriptPath("hub_to_cleaner_and_back.json")});
}

TEST(CleanerScriptTest, TheBuildingAloneShowsTheDirtyFrontAndTheSoapAndEndsInTheSchoolRoom) {
    const ProgramRun building{.scene = "CleanMaster", .script = ScriptPath("cleaner_alone.json")};
    // Before the first tap: the blue front with its windows under the sky.
    const std::string front = TestPath("cleaner_front.png");
    ASSERT_TRUE(Plays(building.At(60, front)));
    const auto wall = PixelOf(front, 560, 360);
    EXPECT_GT(wall[2], 180) << "the light blue wall, got " << Rgb(wall);
    const auto grass = PixelOf(front, 640, 700);
    EXPECT_GT(grass[1], grass[0] + 30) << "the green grass, got " << Rgb(grass);

    // Mid-soaping: the camera is zoomed on the window; its white foam is in the middle.
    const std::string soap = TestPath("cleaner_soap.png");
    ASSERT_TRUE(Plays(building.At(330, soap)));
    const auto foam = PixelOf(soap, 640, 360);
    EXPECT_GT(foam[0] + foam[1] + foam[2], 600)
        << "white foam in the middle of the window, got " << Rgb(foam);

    ExpectAloneThenSchoolRoom(building.At(3900));
}

}  // namespace
}  // namespace Professions::Testing
