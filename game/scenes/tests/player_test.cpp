// The player kid: the skin table's look-ups (missing kids and professions included), the
// shipped professions and skin table, a profession scene entered with or without the hub's
// choice, and the clip operations scene data binds by clip name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/anim_module.h"
#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/render/render_types.h"
#include "engine/testing/harness.h"
#include "game/scenes/player.h"
#include "game/scenes/professions.h"
#include "game/scenes/scenes_types.h"

namespace Game {
namespace {

namespace fs = std::filesystem;

// Checks how the player kid is dressed, using asset files on disk: the skin table picks a skin for
// a kid and a profession, and the player character puts it, with the kid's rig, on a skeleton when
// a scene loads. The fixture writes a small asset tree with this helper, points the scene manager
// at it and registers the types; its tests load generated scene text and read the skeleton and the
// log. The chosen kid is static, so it has to be set before the scene it should affect. The last
// test reads the shipped assets instead.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // anything loads it.
    std::ofstream(file) << text;
}

// A kid's rig: one body and one hat slot, skins default, doctor and pilot, clips Idle and "ук".
std::string Rig(const std::string& skinPrefix) {
    // The prefix is spliced in front of the two profession skins, so "cat_" gives cat_doctor and
    // cat_pilot, while "default" keeps its name in every rig.
    return R"({"bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "hat", "bone": "root", "attachment": "cap"}],
  "skins": [{"name": "default", "attachments": [
              {"slot": "body", "name": "body", "sprite": "Sprites/Dot"},
              {"slot": "hat", "name": "cap", "sprite": "Sprites/Dot"}]},
            {"name": ")" +
           skinPrefix + R"(doctor", "attachments": [{"slot": "hat", "name": "cap", "sprite": "Sprites/Dot"}]},
            {"name": ")" +
           skinPrefix + R"(pilot", "attachments": [{"slot": "hat", "name": "cap", "sprite": "Sprites/Dot"}]}],
  "animations": [{"name": "Idle", "duration": 1}, {"name": "ук", "duration": 0.5},
                 {"name": "Walk", "duration": 0.8}]})";
}

// Assets of their own: rigs for Zumbel and Cat (none for Dog), two professions, and a table
// with a doubled Zumbel entry, a Cat entry, a Dog entry without skins and no Rhino.
class PlayerAssets : public ::testing::Test {
protected:
    void SetUp() override {
        root = Engine::Testing::TempDir() / "player_assets";
        // Files left by an earlier run would still be found, and the tests depend on some being
        // absent, such as a rig for Dog.
        fs::remove_all(root);
        const fs::path res = root / "Resources";
        Write(res / "Sprites/Dot.json",
              R"({"source": {"shape": "circle", "color": "#ff0000", "size": [8, 8]}})");
        Write(res / "Characters/Kids/Zumbel.json", Rig(""));
        Write(res / "Characters/Kids/Cat.json", Rig("cat_"));
        Write(res / "Professions/Doctor.json", R"({"Icon": "Sprites/Dot", "TargetScene": "DoctorRoom"})");
        // Doctor gives its target scene by name and Pilot by number, so both forms are loaded.
        Write(res / "Professions/Pilot.json", R"({"Icon": "Sprites/Dot", "TargetScene": 12})");
        // The skins "second" and "never" both sit behind an earlier match: the first behind
        // another Doctor skin, the other in Zumbel's repeated entry. Getting either back would
        // mean the search did not stop at the first match. The entry with the number 3 is Dog's.
        Write(res / "Settings/PlayerSkinData.json", R"({"asset": "Characters/Kids/Zumbel", "charactersData": [
  {"characterId": "Zumbel", "skins": [{"profession": "Professions/Doctor", "skin": "doctor"},
                                      {"profession": "Professions/Doctor", "skin": "second"}]},
  {"characterId": "Cat", "skins": [{"profession": "Professions/Doctor", "skin": "cat_doctor"},
                                   {"profession": "Professions/Pilot", "skin": "cat_pilot"}]},
  {"characterId": 3, "skins": []},
  {"characterId": "Zumbel", "skins": [{"profession": "Professions/Pilot", "skin": "never"}]}]})");
        Engine::SceneManager::SetAssetsRoot(root.string());
        // Starts from an empty registry, so nothing registered by another test is carried over.
        // The scene text uses engine components as well as the game's, so both groups are
        // registered.
        Engine::TypeRegistry::Reset();
        Engine::RegisterCoreTypes();
        Engine::RegisterRenderTypes();
        Engine::RegisterAnimTypes();
        RegisterScenesTypes();
    }
    // Leaves no types behind for tests outside this fixture.
    void TearDown() override { Engine::TypeRegistry::Reset(); }

    // A profession scene: the kid's skeleton (authored with `rig`) and its player character.
    Engine::SkeletonAnimation* EnterProfessionScene(const std::string& rig, const std::string& profession) {
        // The counter gives each kid a name of its own, so the search at the end returns the one
        // just loaded even while earlier kids are still there.
        const std::string name = "Kid " + std::to_string(++scenes);
        Engine::Scene scene = Engine::SceneManager::CreateScene("Profession " + std::to_string(scenes));
        Engine::SceneManager::SetActiveScene(scene);
        // The player character points to the skeleton through its id, 2, within the same text. The
        // looping "Walk" clip is authored here so that a test can check that it survives a change
        // of rig.
        const std::string text = R"({"objects": [{"id": 1, "name": ")" + name + R"(", "components": [
  {"type": "SkeletonAnimation", "id": 2, "fields": {"skeletonDataAsset": ")" +
                                 rig + R"(", "animationName": "Walk", "loop": true}},
  {"type": "Game.PlayerCharacter", "id": 3, "fields": {"selector": "Settings/PlayerSkinData",
    "profession": ")" + profession +
                                 R"(", "skeleton": {"ref": 2}}}]}]})";
        std::string error;
        EXPECT_TRUE(Engine::SceneFile::LoadTextInto(text, "Scenes/Profession.json", scene, error)) << error;
        Engine::GameObject* kid = harness.Find(name);
        // A kid that was not found becomes null, so callers assert on the result before using it.
        return kid ? kid->GetComponent<Engine::SkeletonAnimation>() : nullptr;
    }

    Engine::Testing::Harness harness;
    fs::path root;
    int scenes = 0;
};

TEST_F(PlayerAssets, GetSkinTakesTheFirstKidEntryAndItsFirstSkinOfTheSameProfession) {
    auto table = PlayerSkinData::Load("Settings/PlayerSkinData");
    ASSERT_NE(table, nullptr) << harness.LogText();
    auto doctor = Profession::Load("Professions/Doctor");
    auto pilot = Profession::Load("Professions/Pilot");
    ASSERT_NE(doctor, nullptr);
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->TargetScene(), Kormo::Scenes::Pilot) << "a target scene given by its number";
    // A separate object with Doctor's path: a comparison by pointer alone would miss it, and the
    // table below expects it to count as the same profession.
    const Profession sameDoctor("Professions/Doctor", {}, Kormo::Scenes::DoctorRoom);

    struct Case {
        CharacterID kid;
        const Profession* profession;
        std::optional<std::string> skin;
        const char* why;
    };
    // In the row for Zumbel and Pilot, the search stops at Zumbel's first entry, finds only Doctor
    // skins there and gives no skin, although the repeated entry further down does list one for
    // Pilot.
    const Case cases[] = {
        {CharacterID::Zumbel, doctor.get(), "doctor", "the first of two skins of one profession"},
        {CharacterID::Zumbel, &sameDoctor, "doctor", "the same asset, by its path"},
        {CharacterID::Cat, doctor.get(), "cat_doctor", "each kid has its own entry"},
        {CharacterID::Cat, pilot.get(), "cat_pilot", "each profession its own skin"},
        {CharacterID::Zumbel, pilot.get(), std::nullopt, "a later entry of the same kid is never read"},
        {CharacterID::Dog, doctor.get(), std::nullopt, "a kid without skins"},
        {CharacterID::Rhino, doctor.get(), std::nullopt, "a kid missing from the table"},
        {CharacterID::Cat, nullptr, std::nullopt, "no profession"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->GetSkin(c.kid, c.profession), c.skin) << CharacterName(c.kid) << ": " << c.why;
}

TEST_F(PlayerAssets, AProfessionSceneEnteredWithoutTheHubShowsZumbelInTheProfessionsSkin) {
    // The kid's id is static and other tests change it, so the premise is asserted before anything
    // is built on it.
    ASSERT_EQ(PlayerCharacter::ID(), CharacterID::Zumbel) << "every run starts with Zumbel";
    // The scene is authored with Cat's rig, so finding Zumbel's afterwards proves that the rig was
    // replaced and not merely left alone.
    Engine::SkeletonAnimation* kid = EnterProfessionScene("Characters/Kids/Cat", "Professions/Doctor");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->skeletonDataAsset(), "Characters/Kids/Zumbel") << "the scene's rig was another kid's";
    EXPECT_EQ(kid->skinName(), "doctor");
    ASSERT_NE(kid->GetCurrent(0), nullptr) << "the scene's clip goes on with the new rig";
    EXPECT_EQ(kid->GetCurrent(0)->animationName(), "Walk");
    EXPECT_TRUE(kid->GetCurrent(0)->loop);
}

TEST_F(PlayerAssets, TheHubsChoiceDressesKidsCreatedLaterAndLeavesKidsAlreadyThere) {
    Engine::SkeletonAnimation* before = EnterProfessionScene("Characters/Kids/Zumbel", "Professions/Doctor");
    // The order is what is tested: one kid is loaded before the choice and one after it. Both
    // scenes are authored with Zumbel's rig, so Cat's rig on the second kid can only come from the
    // choice.
    PlayerCharacter::SetID(CharacterID::Cat);
    Engine::SkeletonAnimation* after = EnterProfessionScene("Characters/Kids/Zumbel", "Professions/Pilot");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(before->skeletonDataAsset(), "Characters/Kids/Zumbel");
    EXPECT_EQ(before->skinName(), "doctor");
    EXPECT_EQ(after->skeletonDataAsset(), "Characters/Kids/Cat");
    EXPECT_EQ(after->skinName(), "cat_pilot");
}

TEST_F(PlayerAssets, AKidOrProfessionMissingFromTheTableKeepsTheSkinAndNamesBoth) {
    PlayerCharacter::SetID(CharacterID::Zumbel);
    // Zumbel's rig does contain a skin called "pilot", but the table gives none for this pair, so
    // the kid stays in "default" and the rig's skin is not used as a substitute.
    Engine::SkeletonAnimation* kid = EnterProfessionScene("Characters/Kids/Zumbel", "Professions/Pilot");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->skinName(), "default") << "never an empty skin";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning,
                                    "no skin for the kid Zumbel and the profession "
                                    "'Professions/Pilot'"))
        << harness.LogText();

    // Emptied so that the second half is judged by its own messages, and a failure prints only
    // those.
    harness.ClearLog();
    PlayerCharacter::SetID(CharacterID::Dog);
    // Dog fails two separate look-ups in one load: there is no rig file for it, and its table
    // entry has no skins. The missing rig does not end the work early, so both warnings are
    // expected.
    kid = EnterProfessionScene("Characters/Kids/Cat", "Professions/Doctor");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->skeletonDataAsset(), "Characters/Kids/Cat") << "Dog has no rig here: the rig stays";
    EXPECT_EQ(kid->skinName(), "default");
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, "no rig 'Characters/Kids/Dog'"))
        << harness.LogText();
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning,
                                    "no skin for the kid Dog and the profession "
                                    "'Professions/Doctor'"))
        << harness.LogText();
}

TEST_F(PlayerAssets, PlayerAnimationsSetTheirClipOnTrackZeroThroughTheirBoundOperations) {
    Engine::SkeletonAnimation* kid = EnterProfessionScene("Characters/Kids/Zumbel", "Professions/Doctor");
    ASSERT_NE(kid, nullptr);
    auto* clips = kid->gameObject()->AddComponent<PlayerAnimations>();
    // The component is added in code and not loaded from scene data, so its skeleton reference has
    // to be filled in by hand before a clip is played.
    clips->skeleton = kid;
    // The escapes pin the exact characters, U+0443 and U+043A, which look much like the Latin y
    // and k.
    EXPECT_EQ(PlayerAnimations::УК, "\u0443\u043a") << "two Cyrillic letters";
    const auto* op = Engine::TypeRegistry::FindOperation(*clips, "\u0443\u043a");
    ASSERT_NE(op, nullptr) << "scene data binds the clip by its Cyrillic name";
    // The event's false arrives as the clip's loop flag, as the checks below show; the direct call
    // of Idle with true covers the other value.
    op->call(*clips, Engine::EventArgument{false});
    ASSERT_NE(kid->GetCurrent(0), nullptr);
    EXPECT_EQ(kid->GetCurrent(0)->animationName(), "\u0443\u043a");
    EXPECT_FALSE(kid->GetCurrent(0)->loop);
    clips->Idle(true);
    EXPECT_EQ(kid->GetCurrent(0)->animationName(), "Idle");
    EXPECT_TRUE(kid->GetCurrent(0)->loop);
    // Only the binding is checked for these names. The fixture's rig has no "taxi_idle", for
    // instance, so the clips are not played.
    for (std::string_view clip :
         {"taxi_idle", "spaceman_walk", "run", "librarian_take", "librarian_give", "fireman_run",
          "doctor_idle", "doctor_action", "cleaner_idle_2", "cleaner_idle", "aviator_idle2", "aviator_idle1",
          "Walk2", "Walk", "Idle1", "Idle"})
        EXPECT_NE(Engine::TypeRegistry::FindOperation(*clips, clip), nullptr) << clip;
}

// The shipped records: every profession's asset with its icon and scene, and a skin for every
// kid in every profession.
TEST(ShippedProfessions, EveryProfessionHasAnIconAndItsSceneAndEveryKidASkinInIt) {
    // Stands outside the fixture because it reads the shipped folder. No component types are
    // registered, since it loads only the skin table and the profession records and no scene.
    Engine::Testing::Harness harness;
    Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
    // The scene cannot be derived from the profession's name: TaxiDriver opens with its start cut
    // scene, Librarian leads to LibraryGame and WindowCleaner to CleanMaster.
    const std::pair<std::string_view, Kormo::Scenes> targets[] = {
        {"TaxiDriver", Kormo::Scenes::TaxiDriverStartCutScene},
        {"RoadRepair", Kormo::Scenes::RoadRepair},
        {"IceCream", Kormo::Scenes::IceCream},
        {"Doctor", Kormo::Scenes::DoctorRoom},
        {"Fireman", Kormo::Scenes::Fireman},
        {"Librarian", Kormo::Scenes::LibraryGame},
        {"Astronaut", Kormo::Scenes::Astronaut},
        {"Pilot", Kormo::Scenes::Pilot},
        {"WindowCleaner", Kormo::Scenes::CleanMaster}};
    auto table = PlayerSkinData::Load(PlayerSkinData::kResourcePath);
    ASSERT_NE(table, nullptr) << harness.LogText();
    for (const auto& [identifier, scene] : targets) {
        // One identifier serves three times: it completes the path loaded here, has to equal the
        // asset's name, and names the icon's sprite. Renaming a shipped file therefore means
        // changing its icon path and this list as well.
        auto profession = Profession::Load(std::string(kProfessionsFolder) + std::string(identifier));
        ASSERT_NE(profession, nullptr) << identifier;
        EXPECT_EQ(profession->name(), identifier);
        EXPECT_EQ(profession->TargetScene(), scene) << identifier;
        // Having an icon is not enough, since a placeholder in its place also fails the check.
        EXPECT_TRUE(profession->Icon() && !profession->Icon().isPlaceholder()) << identifier;
        EXPECT_EQ(profession->Icon().path(), "Sprites/Professions/" + std::string(identifier));
        for (CharacterID kid : AllCharacters()) {
            // Both a pair missing from the table and a pair listed with an empty skin name are
            // failures, and the message tells which kid and profession it was.
            const auto skin = table->GetSkin(kid, profession.get());
            EXPECT_TRUE(skin && !skin->empty()) << CharacterName(kid) << " in " << identifier;
        }
    }
    // Placed last so that it covers every load above, including one that logged an error and still
    // returned an asset.
    EXPECT_FALSE(harness.LogContains(Engine::LogLevel::Error, "")) << harness.LogText();
}

}  // namespace
}  // namespace Game
