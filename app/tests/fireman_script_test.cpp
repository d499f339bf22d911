// The fireman played by the program itself from input scripts: the whole round trip from the
// boot through the main menu, the school room's board and a kid to the street, every window
// put out, and back in the school room; and the street on its own, with pictures of the
// spraying, of the pipe board and of the end. The scripts repeat one round of input whatever
// the game waits for: a tap on every window (only a window the game asks for answers), the
// loose hose dragged onto the hydrant, a tap on the hydrant and a tap on every pipe of the
// board (only a broken pipe turns), so they play the stages in whichever order they are drawn.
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

TEST(FiremanScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToEveryWindowPutOutAndBack) {
    ExpectRoundTrip("Fireman", "hub_to_fireman_and_back.json", 4200);
}

TEST(FiremanScriptTest, TheStreetAloneShowsTheSprayingAndThePipeBoardAndEndsInTheSchoolRoom) {
    std::string out;
    // About 5.5 s in the child has tapped the first window and the water reaches it.
    const std::string spraying = TestPath("fireman_spraying.png");
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene Fireman --frames 330 --screenshot " + spraying +
                             " --input-script " + ScriptPath("fireman_alone.json"),
                         &out),
              0)
        << out;
    const auto wall = PixelOf(spraying, 1034, 198);
    EXPECT_GT(wall[0], 200) << "the orange wall between two windows, got " << Rgb(wall);
    EXPECT_LT(wall[2], 140) << "the orange wall between two windows, got " << Rgb(wall);
    const auto sky = PixelOf(spraying, 640, 60);
    EXPECT_GT(sky[2], 220) << "the blue sky above the street, got " << Rgb(sky);

    // With this seed the pipes break in the third drawn stage.
    const std::string pipes = TestPath("fireman_pipes.png");
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene Fireman --frames 1400 --screenshot " + pipes +
                             " --input-script " + ScriptPath("fireman_alone.json"),
                         &out),
              0)
        << out;
    const auto panel = PixelOf(pipes, 300, 200);
    EXPECT_NEAR(panel[0], 93, 12) << "the slate pipe board fills the view, got " << Rgb(panel);
    EXPECT_NEAR(panel[2], 126, 12) << "the slate pipe board fills the view, got " << Rgb(panel);

    const std::string log = TestPath("fireman.log");
    const std::string end = TestPath("fireman_end.png");
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene Fireman --frames 2900 --log-file " + log +
                             " --screenshot " + end + " --input-script " + ScriptPath("fireman_alone.json"),
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"Fireman", "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

}  // namespace
