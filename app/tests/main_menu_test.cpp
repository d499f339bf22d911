// The shipped main menu on the framework's test boot with every layer's types: the sound
// toggle mutes the game and shows its off picture, and the play button leads to the school room.
#include <gtest/gtest.h>

#include "app/registry.h"
#include "audio/controller/audio_controller.h"
#include "engine/core/log.h"
#include "framework/localization/localization_resources.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"

namespace {

using Kormo::SceneManagement::SceneLoaderBase;

Kormo::Testing::TestBootDef ShippedGame() {
    Kormo::Testing::TestBootDef def;
    def.registerTypes = [] {
        const auto all = Professions::TypeModules();
        for (auto registerTypes : all.subspan(Kormo::FrameworkTypeModules().size())) registerTypes();
    };
    return def;
}

class ShippedMainMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Kormo::Localization::LocalizationResources::SetBuiltSoundsRoot(PROFESSIONS_BUILT_SOUNDS_DIR);
    }
    static void TearDownTestSuite() { Kormo::Localization::LocalizationResources::SetBuiltSoundsRoot(""); }

    void SetUp() override {
        ASSERT_TRUE(boot.booted());
        boot.harness().StepFrames(1);
        boot.FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        harness().StepSeconds(0.5);
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }

    Kormo::Testing::TestBoot boot{ShippedGame()};
};

TEST_F(ShippedMainMenuTest, TheSoundToggleMutesTheGameAndShowsItsOffPicture) {
    Engine::GameObject* off = Engine::GameObject::FindByPath("Menu Canvas/SoundToggle/SoundOff");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->activeSelf()) << "sound is on at start";
    EXPECT_FALSE(Kormo::Audio::AudioControllerBase::IsMuted());

    ASSERT_TRUE(harness().Tap("SoundToggle")) << harness().LogText();
    EXPECT_TRUE(Kormo::Audio::AudioControllerBase::IsMuted()) << "the tap mutes the game";
    EXPECT_TRUE(off->activeSelf()) << "and shows the sound-off picture";

    ASSERT_TRUE(harness().Tap("SoundToggle"));
    EXPECT_FALSE(Kormo::Audio::AudioControllerBase::IsMuted());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(ShippedMainMenuTest, ThePlayButtonLeadsToTheSchoolRoom) {
    ASSERT_TRUE(harness().Tap("PlayButton")) << harness().LogText();
    boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
