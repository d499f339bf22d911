// The taxi game played by the program itself from an input script, started in its own scene:
// the taxi drives in, the interface slides in, the child presses the two lane buttons the
// finger shows, then for the whole timed drive presses the radio, roof and window buttons and
// swipes the taxi between the lanes, until the play time is up and the game asks for its
// outro. Pictures of the lesson, the drive and the last seconds.
//
// The program runs on a copy of the shipped resources whose build list also holds the taxi
// scene and, when the outro is not shipped yet, a stand-in for it, so that the switch the game
// asks for at the end can be seen in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

// A copy of the resources with the taxi scene, and an outro, in the build list.
std::string TaxiAssets() {
    const std::filesystem::path copy = TestPath("assets_taxi");
    std::filesystem::remove_all(copy);
    std::filesystem::copy(PROFESSIONS_ASSETS_DIR, copy, std::filesystem::copy_options::recursive);
    nlohmann::json list = nlohmann::json::parse(std::ifstream(copy / "build.json"));
    const auto has = [&](const std::string& name) {
        for (const auto& s : list["scenes"])
            if (s["name"] == name) return true;
        return false;
    };
    if (!has("TaxiDriver"))
        list["scenes"].push_back({{"name", "TaxiDriver"}, {"path", "Scenes/TaxiDriver.json"}});
    if (!has("TaxiDriverEndCutScene")) {
        std::ofstream(copy / "Scenes" / "TaxiOutroStandIn.json")
            << R"({"objects": [{"id": 1, "name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "id": 2}]}]})";
        list["scenes"].push_back(
            {{"name", "TaxiDriverEndCutScene"}, {"path", "Scenes/TaxiOutroStandIn.json"}});
    }
    std::ofstream(copy / "build.json") << list.dump(2);
    return copy.string();
}

TEST(TaxiScriptTest, TheLessonAndAWholeDriveEndWithTheSwitchToTheOutro) {
    const std::string assets = TaxiAssets();
    const ProgramRun taxi{
        .scene = "TaxiDriver", .seed = 3, .script = ScriptPath("taxi_drive.json"), .assets = assets};

    // The lesson: the dashboard has slid in under the road, the yellow taxi on its lane.
    const std::string lesson = TestPath("taxi_lesson.png");
    EXPECT_TRUE(Plays(taxi.At(FramesIn(4.6), lesson)));
    const auto taxiBody = PixelOf(lesson, 330, 412);
    EXPECT_TRUE(taxiBody[0] > 200 && taxiBody[1] > 160 && taxiBody[2] < 90)
        << "the yellow taxi, got " << Rgb(taxiBody);
    const auto panel = PixelOf(lesson, 640, 640);
    EXPECT_TRUE(panel[0] < 90 && panel[2] < 110) << "the dark dashboard, got " << Rgb(panel);

    // Mid-drive: the clock's green sector shows at least the 60 of its 90 s, from twelve o'clock
    // round to eight; the points at four, five and seven o'clock lie in it (the hand may cover one).
    const std::string drive = TestPath("taxi_drive.png");
    EXPECT_TRUE(Plays(taxi.At(FramesIn(30), drive)));
    int green = 0;
    std::string seen;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{151, 117}, {131, 138}, {76, 138}}) {
        const auto dial = PixelOf(drive, x, y);
        if (dial[1] > dial[0] + 40 && dial[1] > dial[2] + 40) ++green;
        seen += Rgb(dial) + " ";
    }
    EXPECT_GE(green, 2) << "the clock's green sector, got " << seen;

    // The whole drive: the log goes through the outro to the school room, free of errors.
    const std::string text = ExpectEndsInSchoolRoom("taxi_drive", taxi.At(FramesIn(110)),
                                                    {"TaxiDriver", "TaxiDriverEndCutScene", "SchoolRoom"});
    EXPECT_NE(text.find(" done, "), std::string::npos) << "the script's presses and swipes did tasks\n"
                                                       << text;
    std::filesystem::remove_all(assets);
}

}  // namespace
}  // namespace Professions::Testing
