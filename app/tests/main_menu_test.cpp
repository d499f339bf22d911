// The shipped main menu on the framework's test boot with every layer's types: the sound
// toggle mutes the game and shows its off picture, every kid rejoices when tapped, and the play
// button leads to the school room.
#include <gtest/gtest.h>

#include "app/registry.h"
#include "audio/controller/audio_controller.h"
#include "audio/facade/audio_facade.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"

namespace {

using Kormo::SceneManagement::SceneLoaderBase;

// The test boot definition these tests share. The hook runs the app's own type registrations on
// top of what the test boot sets up for the framework.
Kormo::Testing::TestBootDef ShippedGame() {
    Kormo::Testing::TestBootDef def;
    def.registerTypes = [] {
        const auto all = Professions::TypeModules();
        // The subspan drops the framework's modules by count, so it relies on them standing first
        // in the table. With 10 framework modules out of 25, entries 10 to 24 are registered here.
        for (auto registerTypes : all.subspan(Kormo::FrameworkTypeModules().size())) registerTypes();
    };
    return def;
}

// The boot is a member, so the game is already booted when SetUp runs, and every test gets a game
// of its own.
class ShippedMainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so the tests may rely on
        // the menu being the current scene.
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
    // The lookup by path has to find the picture while it is inactive. The pointer is kept across
    // both taps, which only switch the object on and off.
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
    // The tap only starts the change of scene. The transition must be finished before the scene
    // name is read.
    boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(ShippedMainMenuTest, EveryKidRejoicesWithASoundWhenTappedAndIdlesAgain) {
    for (const char* name : {"Kid Zumbel", "Kid Rhino", "Kid Cat", "Kid Dog", "Kid Pig", "Kid Raccoon"}) {
        Engine::GameObject* kid = harness().Find(name);
        ASSERT_NE(kid, nullptr) << name;
        auto* skeleton = kid->GetComponent<Engine::SkeletonAnimation>();
        ASSERT_NE(skeleton, nullptr) << name;
        ASSERT_NE(skeleton->skeletonData(), nullptr) << name << "'s rig is found";
        ASSERT_TRUE(skeleton->GetCurrent(0)) << name;
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Idle") << name;

        const Engine::Vector3 feet = kid->transform()->position();
        // The tap goes 1.2 units above the kid's position, into the body: a kid standing at y = -3
        // is tapped at y = -1.8.
        ASSERT_TRUE(harness().TapWorld({feet.x, feet.y + 1.2f})) << harness().LogText();
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Joy") << name << " rejoices";
        EXPECT_TRUE(Kormo::AudioController::IsSoundPlaying("Kid_Happy", Kormo::StreamGroup::FX)) << name;
        // Joy has to be over within these 1.4 s, and then the clip on track 0 must be Idle again.
        harness().StepSeconds(1.4);
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Idle") << name << " idles again";
    }
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
