// The ice-cream seller played by the program itself from input scripts: the whole round trip
// from the boot through the main menu, the school room's board and a kid to three served
// customers and back in the school room, and the shop on its own, with pictures of the order
// and of a served customer. The scripts tap every tray, round after round: a wrong tray only
// sounds and the right one serves the customer, so they serve all three whatever is ordered.
#include <gtest/gtest.h>

#include <cstdlib>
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
using Professions::Testing::RunProgram;
using Professions::Testing::ScriptPath;
using Professions::Testing::TestPath;

// The board shuffles its buttons with the seeded random source: seed 7 puts the ice-cream seller
// on the first button, the one the script taps.
TEST(IceCreamScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeCustomersAndBack) {
    ExpectRoundTrip("IceCream", "hub_to_icecream_and_back.json", 3800, 7);
}

TEST(IceCreamScriptTest, TheShopAloneShowsTheOrderAndTheTraysAndServesThreeCustomers) {
    // The first customer has ordered about 4.5 s in: the cloud above its head and the trays.
    const std::string order = TestPath("icecream_order.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene IceCream --frames 300 --screenshot " + order, &out), 0)
        << out;
    // The grey cloud, where the wall is mint green.
    const auto cloud = PixelOf(order, 430, 410);
    EXPECT_LT(std::abs(cloud[1] - cloud[0]), 15)
        << "the thinking cloud above the customer, got " << cloud[0] << "," << cloud[1] << "," << cloud[2];
    const auto tray = PixelOf(order, 695, 642);
    EXPECT_GT(tray[0], 220) << "the yellow tray in the first display, got " << tray[0] << "," << tray[1]
                            << "," << tray[2];
    EXPECT_LT(tray[2], 150) << "the yellow tray in the first display, got " << tray[0] << "," << tray[1]
                            << "," << tray[2];

    const std::string log = TestPath("icecream.log");
    const std::string end = TestPath("icecream_end.png");
    ASSERT_EQ(
        RunProgram("--headless --seed 5 --scene IceCream --frames 2200 --log-file " + log + " --screenshot " +
                       end + " --input-script " + ScriptPath("icecream_three_customers.json"),
                   &out),
        0)
        << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"IceCream", "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

}  // namespace
