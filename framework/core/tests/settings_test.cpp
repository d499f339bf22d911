// The settings asset: the shipped values, the defaults when it is missing or unreadable,
// per-field fall-back, and the derived content version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/core/awake_static.h"
#include "framework/core/settings.h"

namespace {

using Kormo::KormoSettings;
using Kormo::KormoSettingsData;

// An assets folder of its own, with or without a ProjectSettings file.
class SettingsTest : public ::testing::Test {
protected:
    // The test name in the path gives every test a folder of its own, so tests running side by
    // side do not read each other's files. The assets root has to be set before the first call to
    // settings(), which loads the file and keeps the result.
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("kormo-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "Resources");
        Engine::SceneManager::SetAssetsRoot(root_.string());
    }
    // The root is a global of the engine and must not go on pointing to a folder that is about to
    // be deleted.
    void TearDown() override {
        Engine::SceneManager::SetAssetsRoot("");
        std::filesystem::remove_all(root_);
    }
    // Replaces the whole file on each call. The stream is a temporary, closed at the end of the
    // statement, so the text is on disk before anything reads it.
    void WriteSettings(const std::string& text) {
        std::ofstream(root_ / "Resources" / "ProjectSettings.json") << text;
    }

    Engine::Testing::Harness harness;
    std::filesystem::path root_;
};

TEST_F(SettingsTest, MissingAssetGivesTheDefaultsAndIsLogged) {
    // Nothing was written, so Resources is an empty folder and every value below is a built-in
    // default.
    const KormoSettingsData& s = KormoSettings::settings();
    EXPECT_EQ(s.first_scene_name, "MainMenu");
    EXPECT_FLOAT_EQ(s.transition_duration, 0.5f);
    EXPECT_TRUE(s.static_awake_initialization);
    EXPECT_EQ(s.custom_global_assets_version, 4294967295u);
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(s.audio_groups.size(), 3u);
    EXPECT_TRUE(s.audio_groups[2].isMusicLike && s.audio_groups[2].isSoloGroup);
    EXPECT_FLOAT_EQ(s.audio_groups[0].volume_multiplier, 0.8f);
    EXPECT_EQ(s.localized_text_path.prefix, "LanguageText/Text");
    EXPECT_EQ(s.resized_capture_hotkey, Engine::KeyCode::F12);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning, "ProjectSettings not found"))
        << harness.LogText();
}

TEST_F(SettingsTest, UnreadableAssetGivesTheDefaultsAndIsLogged) {
    // Cut off after the colon, so the parse itself fails and no field can be used. This is logged
    // as an exception, whereas a missing file gives only a warning.
    WriteSettings("{ \"first_scene_name\": ");
    EXPECT_EQ(KormoSettings::settings().first_scene_name, "MainMenu");
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "ProjectSettings unreadable"))
        << harness.LogText();
}

TEST_F(SettingsTest, FieldOfTheWrongTypeKeepsItsDefaultAndTheOthersLoad) {
    // The duration is a string where a number is expected. Only that field falls back, to 0.5; the
    // fields before and after it in the same file are taken.
    WriteSettings(R"({"first_scene_name": "SchoolRoom", "transition_duration": "slow",
                      "static_awake_initialization": false, "available_languages": [10]})");
    const KormoSettingsData& s = KormoSettings::settings();
    EXPECT_EQ(s.first_scene_name, "SchoolRoom");
    EXPECT_FLOAT_EQ(s.transition_duration, 0.5f);
    EXPECT_EQ(s.available_languages, std::vector<Kormo::LanguageCode>{10});
    EXPECT_TRUE(harness.LogContains("transition_duration")) << harness.LogText();
    // The switch lives outside the settings data, so loading has this side effect on top of the
    // returned values.
    EXPECT_FALSE(Kormo::AwakeStatic::enabled) << "loading copies static_awake_initialization into the switch";
}

// The boot switches to the first scene: a name the build cannot load is a bad field.
TEST_F(SettingsTest, EmptyOrUnknownFirstSceneKeepsTheDefault) {
    struct Case {
        // Raw JSON with its own quotes, pasted into the object as it stands.
        const char* value;
        const char* scene;
        // Part of the expected warning; null means that the field must not be mentioned in the log
        // at all.
        const char* logged;
    };
    const Case cases[] = {
        {R"("")", "MainMenu", "the scene name is empty"},
        {R"("NoSuchScene")", "MainMenu", "there is no scene 'NoSuchScene' in the build list"},
        {R"("schoolroom")", "MainMenu", "there is no scene 'schoolroom'"},
        {R"("SchoolRoom")", "SchoolRoom", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh engine reads the settings again (and forgets the build list).
        Engine::Testing::ResetEngine();
        // The reset also drops the assets root given in SetUp, so it is set again, together with
        // the build list, before settings() reads the file.
        Engine::SceneManager::SetAssetsRoot(root_.string());
        // Needed for the unknown names to be refused: the test above sets no list, and its
        // "SchoolRoom" is accepted. Names are matched with their case, so "schoolroom" does not
        // find "SchoolRoom".
        Engine::SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}, {"SchoolRoom", ""}});
        WriteSettings(std::string(R"({"first_scene_name": )") + c.value + "}");
        EXPECT_EQ(KormoSettings::settings().first_scene_name, c.scene) << c.value;
        if (c.logged)
            EXPECT_TRUE(
                harness.LogContains(Engine::LogLevel::Warning,
                                    std::string("ProjectSettings field first_scene_name is unreadable, "
                                                "default kept: ") +
                                        c.logged))
                << c.value << "\n"
                << harness.LogText();
        else
            EXPECT_FALSE(harness.LogContains("first_scene_name")) << harness.LogText();
    }
}

TEST_F(SettingsTest, NumbersThatAreNoLanguageAreDroppedFromTheLanguageLists) {
    // Bad numbers are dropped one by one and the rest keep their order: -1, 45 and 54 go, leaving
    // 30, 10. In the second list 99 goes and 52 stays.
    WriteSettings(R"({"available_languages": [-1, 30, 45, 10, 54],
                      "localized_local_storage": [99, 52]})");
    const KormoSettingsData& s = KormoSettings::settings();
    EXPECT_EQ(s.available_languages, (std::vector<Kormo::LanguageCode>{30, 10}));
    EXPECT_EQ(s.localized_local_storage, std::vector<Kormo::LanguageCode>{52});
    // The colon and the "is" around each number stop it from matching inside another one.
    for (const char* value : {": -1 is", ": 45 is", ": 54 is"})
        EXPECT_TRUE(harness.LogContains(
            Engine::LogLevel::Warning,
            std::string("ProjectSettings field available_languages") + value + " not a language, dropped"))
            << value << "\n"
            << harness.LogText();
    EXPECT_TRUE(harness.LogContains("localized_local_storage: 99 is not a language")) << harness.LogText();
}

TEST_F(SettingsTest, VersionFolderFollowsTheLoadedAsset) {
    // The version is global to the process, so the old one is restored at the end for later tests.
    const std::string oldVersion = Engine::Platform::Version();
    Engine::Platform::SetVersion("2.10.5");
    WriteSettings(R"({"custom_global_assets_version": 0})");
    // A custom version of 0 means that the application version is used, without its dots: "2.10.5"
    // becomes "2105".
    EXPECT_EQ(KormoSettings::settings().global_assets_version_folder(), "2105");
    EXPECT_EQ(KormoSettingsData{}.global_assets_version_folder(), "")
        << "all bits set: unversioned, no folder";
    Engine::Platform::SetVersion(oldVersion);
}

TEST(ShippedSettingsTest, ShippedAssetStartsWithMainMenu) {
    Engine::Testing::Harness harness;
    Engine::SceneManager::SetAssetsRoot(PROFESSIONS_ASSETS_DIR);
    EXPECT_EQ(KormoSettings::settings().first_scene_name, "MainMenu");
    EXPECT_TRUE(KormoSettings::settings().static_awake_initialization);
    // The real proof that the file was read: "MainMenu" and true are also the defaults, so the
    // checks above would pass with the file missing. The settings warnings name ProjectSettings,
    // so its absence from the log shows that nothing fell back.
    EXPECT_FALSE(harness.LogContains("ProjectSettings")) << "the shipped asset must load cleanly:\n"
                                                         << harness.LogText();
    Engine::SceneManager::SetAssetsRoot("");
}

TEST(ContentVersionTest, VersionFromCustomValueOrApplicationVersion) {
    Engine::Testing::Harness harness;
    const std::string oldVersion = Engine::Platform::Version();
    struct Case {
        std::uint32_t custom;
        const char* appVersion;
        std::uint32_t version;
    };
    // With custom 0 the digits of "2.10.5" give 2105. All bits set gives 1 whatever the
    // application version is, and any other custom value, such as 7, is used as it is. An
    // application version that is empty or not purely numeric, such as "1.2-beta", falls back to
    // 1.
    const Case cases[] = {
        {0, "2.10.5", 2105}, {4294967295u, "2.10.5", 1}, {7, "2.10.5", 7}, {0, "", 1}, {0, "1.2-beta", 1},
    };
    for (const Case& c : cases) {
        Engine::Platform::SetVersion(c.appVersion);
        // A fresh object for each case, filled in directly, so neither a file nor the loaded
        // settings play a part.
        KormoSettingsData d;
        d.custom_global_assets_version = c.custom;
        EXPECT_EQ(d.global_assets_version(), c.version)
            << "custom " << c.custom << ", version " << c.appVersion;
    }
    Engine::Platform::SetVersion(oldVersion);
}

TEST(AudioGroupSettingsTest, DefaultGroupNames) {
    using Kormo::Audio::AudioGroupSettings;
    EXPECT_EQ(AudioGroupSettings::GetDefaultNameGroup(0), "FX");
    EXPECT_EQ(AudioGroupSettings::GetDefaultNameGroup(2), "MUSIC");
    // An index without a fixed name gets "Id " and its number, so the result is never empty here.
    EXPECT_EQ(AudioGroupSettings::GetDefaultNameGroup(4), "Id 4");
}

}  // namespace
