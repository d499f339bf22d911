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

namespace {

using Professions::Testing::ActiveScenes;
using Professions::Testing::ExpectRoundTrip;
using Professions::Testing::ExpectSchoolRoom;
using Professions::Testing::HasErrors;
using Professions::Testing::PixelOf;
using Professions::Testing::ReadText;
using Professions::Testing::Rgb;
using Professions::Testing::RunProgram;
using Professions::Testing::ScriptPath;
using Professions::Testing::TestPath;

TEST(CleanerScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToEveryWindowWashedAndBack) {
    ExpectRoundTrip("CleanMaster", "hub_to_cleaner_and_back.json", 4200);
}

TEST(CleanerScriptTest, TheBuildingAloneShowsTheDirtyFrontAndTheSoapAndEndsInTheSchoolRoom) {
    std::string out;
    const auto shot = [&](int frames, const std::string& png, const std::string& log = "") {
        ASSERT_EQ(RunProgram("--headless --seed 5 --scene CleanMaster --frames " + std::to_string(frames) +
                                 " --screenshot " + png + (log.empty() ? "" : " --log-file " + log) +
                                 " --input-script " + ScriptPath("cleaner_alone.json"),
                             &out),
                  0)
            << out;
    };
    // Before the first tap: the blue front with its windows under the sky.
    const std::string front = TestPath("cleaner_front.png");
    shot(60, front);
    const auto wall = PixelOf(front, 560, 360);
    EXPECT_GT(wall[2], 180) << "the light blue wall, got " << Rgb(wall);
    const auto grass = PixelOf(front, 640, 700);
    EXPECT_GT(grass[1], grass[0] + 30) << "the green grass, got " << Rgb(grass);

    // Mid-soaping: the camera is zoomed on the window; its white foam is in the middle.
    const std::string soap = TestPath("cleaner_soap.png");
    shot(330, soap);
    const auto foam = PixelOf(soap, 640, 360);
    EXPECT_GT(foam[0] + foam[1] + foam[2], 600)
        << "white foam in the middle of the window, got " << Rgb(foam);

    const std::string log = TestPath("cleaner.log");
    const std::string end = TestPath("cleaner_end.png");
    shot(3900, end, log);
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"CleanMaster", "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

}  // namespace
