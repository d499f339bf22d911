// The doctor's room played by the program itself from input scripts: the whole round trip from
// the boot through the main menu, the school room's board and a kid to three patients and back
// in the school room, and the room on its own with pictures of its main moments (the x-ray
// button, the scan, the card of snapshots). The scripts drag every snapshot onto every place:
// the matching ones stay, the others fly back, so they solve the puzzle whatever the draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The shipped assets with a build list of the hub and the doctor's room only, so that the
// board offers the doctor alone whatever other games the build holds.
std::string DoctorOnlyAssets() {
    namespace fs = std::filesystem;
    const fs::path shipped = PROFESSIONS_ASSETS_DIR;
    const fs::path dir = TestPath("doctor_assets");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(shipped / "Resources", dir / "Resources");
    fs::create_directory_symlink(shipped / "Scenes", dir / "Scenes");
    std::ifstream in(shipped / "build.json");
    nlohmann::json build = nlohmann::json::parse(in);
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& scene : build["scenes"])
        for (const char* name : {"InitScene", "MainMenu", "SchoolRoom", "DoctorRoom"})
            if (scene.value("name", "") == name) kept.push_back(scene);
    build["scenes"] = kept;
    std::ofstream(dir / "build.json") << build.dump();
    return " --assets " + dir.string();
}

TEST(DoctorScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreePatientsAndBack) {
    ExpectRoundTrip("DoctorRoom", "hub_to_doctor_and_back.json", 6400, 5, DoctorOnlyAssets());
}

TEST(DoctorScriptTest, TheRoomAloneShowsTheButtonTheScanAndTheCardAndEndsInTheSchoolRoom) {
    const std::string script = " --input-script " + ScriptPath("doctor_room_three_patients.json");
    const auto shot = [&](int frame) {
        const std::string png = TestPath("doctor_" + std::to_string(frame) + ".png");
        std::string out;
        EXPECT_EQ(RunProgram("--headless --seed 5 --scene DoctorRoom --frames " + std::to_string(frame) +
                                 " --screenshot " + png + script,
                             &out),
                  0)
            << out;
        return png;
    };
    // The curtain is closed and the red x-ray button has come up in the corner.
    const auto button = PixelOf(shot(470), 1090, 450);
    EXPECT_TRUE(button[0] > 200 && button[1] < 120 && button[2] < 120)
        << "the red button, got " << Rgb(button);
    // The machine is scanning: the signal above the cabin glows.
    const auto signal = PixelOf(shot(570), 1003, 92);
    EXPECT_TRUE(signal[0] > 200 && signal[2] < 150) << "the glowing signal, got " << Rgb(signal);
    // The card of snapshots has come in over the dimmed room.
    const auto card = PixelOf(shot(760), 640, 385);
    EXPECT_TRUE(card[0] < 80 && card[2] > card[0] + 30) << "the card's dark blue board, got " << Rgb(card);

    const std::string log = TestPath("doctor_alone.log");
    const std::string end = TestPath("doctor_alone_end.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --seed 5 --scene DoctorRoom --frames 5200 --log-file " + log +
                             " --screenshot " + end + script,
                         &out),
              0)
        << out;
    const std::string text = ReadText(log);
    const std::vector<std::string> expected = {"DoctorRoom", "SchoolRoom"};
    EXPECT_EQ(ActiveScenes(text), expected) << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    ExpectSchoolRoom(end);
}

}  // namespace
