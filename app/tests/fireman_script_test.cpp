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

namespace Professions::Testing {
namespace {

TEST(FiremanScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToEveryWindowPutOutAndBack) {
    ExpectRoundTrip("Fireman", {.frames = 4200, .script = ScriptPath("hub_to_fireman_and_back.json")});
}

TEST(FiremanScriptTest, TheStreetAloneShowsTheSprayingAndThePipeBoardAndEndsInTheSchoolRoom) {
    const ProgramRun street{.scene = "Fireman", .script = ScriptPath("fireman_alone.json")};
    // About 5.5 s in the child has tapped the first window and the water reaches it.
    const std::string spraying = TestPath("fireman_spraying.png");
    ASSERT_TRUE(Plays(street.At(330, spraying)));
    const auto wall = PixelOf(spraying, 1034, 198);
    EXPECT_GT(wall[0], 200) << "the orange wall between two windows, got " << Rgb(wall);
    EXPECT_LT(wall[2], 140) << "the orange wall between two windows, got " << Rgb(wall);
    const auto sky = PixelOf(spraying, 640, 60);
    EXPECT_GT(sky[2], 220) << "the blue sky above the street, got " << Rgb(sky);

    // With this seed the pipes break in the third drawn stage.
    const std::string pipes = TestPath("fireman_pipes.png");
    ASSERT_TRUE(Plays(street.At(1400, pipes)));
    const auto panel = PixelOf(pipes, 300, 200);
    EXPECT_NEAR(panel[0], 93, 12) << "the slate pipe board fills the view, got " << Rgb(panel);
    EXPECT_NEAR(panel[2], 126, 12) << "the slate pipe board fills the view, got " << Rgb(panel);

    ExpectAloneThenSchoolRoom(street.At(2900));
}

}  // namespace
}  // namespace Professions::Testing
