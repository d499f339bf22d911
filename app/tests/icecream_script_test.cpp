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

namespace Professions::Testing {
namespace {

// The board shuffles its buttons with the seeded random source: seed 7 puts the ice-cream seller
// on the first button, the one the script taps.
TEST(IceCreamScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreeCustomersAndBack) {
    ExpectRoundTrip("IceCream",
                    {.seed = 7, .frames = 3800, .script = ScriptPath("hub_to_icecream_and_back.json")});
}

TEST(IceCreamScriptTest, TheShopAloneShowsTheOrderAndTheTraysAndServesThreeCustomers) {
    // The first customer has ordered about 4.5 s in: the cloud above its head and the trays.
    const std::string order = TestPath("icecream_order.png");
    ASSERT_TRUE(Plays({.scene = "IceCream", .frames = 300, .screenshot = order}));
    // The grey cloud, where the wall is mint green.
    const auto cloud = PixelOf(order, 430, 410);
    EXPECT_LT(std::abs(cloud[1] - cloud[0]), 15)
        << "the thinking cloud above the customer, got " << Rgb(cloud);
    const auto tray = PixelOf(order, 695, 642);
    EXPECT_GT(tray[0], 220) << "the yellow tray in the first display, got " << Rgb(tray);
    EXPECT_LT(tray[2], 150) << "the yellow tray in the first display, got " << Rgb(tray);

    ExpectAloneThenSchoolRoom(
        {.scene = "IceCream", .frames = 2200, .script = ScriptPath("icecream_three_customers.json")});
}

}  // namespace
}  // namespace Professions::Testing
