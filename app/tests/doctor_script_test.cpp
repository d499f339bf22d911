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

namespace Professions::Testing {
namespace {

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
    return dir.string();
}

TEST(DoctorScriptTest, TheWholeRoundTripFromTheBootThroughTheHubToThreePatientsAndBack) {
    ExpectRoundTrip(
        "DoctorRoom",
        {.frames = 6400, .script = ScriptPath("hub_to_doctor_and_back.json"), .assets = DoctorOnlyAssets()});
}

TEST(DoctorScriptTest, TheRoomAloneShowsTheButtonTheScanAndTheCardAndEndsInTheSchoolRoom) {
    const ProgramRun room{.scene = "DoctorRoom", .script = ScriptPath("doctor_room_three_patients.json")};
    const auto shot = [&](int frame) {
        const std::string png = TestPath("doctor_" + std::to_string(frame) + ".png");
        EXPECT_TRUE(Plays(room.At(frame, png)));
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

    ExpectAloneThenSchoolRoom(room.At(5200));
}

}  // namespace
}  // namespace Professions::Testing
