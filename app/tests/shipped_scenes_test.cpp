// The shipped game booted on the framework's test boot with every layer's component types, as
// the program registers them: the start scene into the main menu without an error; the main
// menu's pause button, pause panel and quit question; its sound toggle muting the game with its
// off picture; its flag button and language panel; every kid rejoicing when tapped; the play button leading
// to the school room.
#include <gtest/gtest.h>

#include "app/tests/shipped_game.h"
#include "audio/controller/audio_controller.h"
#include "audio/facade/audio_facade.h"
#include "engine/anim/skeleton.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_script.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/ui/dialogue_panel.h"
#include "framework/ui/warning_panel.h"
#include "framework/utility/pause_manager.h"

namespace {

using Kormo::PauseManager;
using Kormo::PausePanel;
using Kormo::WarningPanel;
using Kormo::SceneManagement::SceneLoaderBase;

// Plays the main menu in process: a test taps objects by name, steps the time and reads the state
// of the live objects. SetUp brings the boot through its start scene into MainMenu first, and the
// order matters there: one frame to begin the switch, FinishTransition to complete it, then half a
// second in the menu. Tests that wait for a slide, a panel or an animation step the time
// themselves before they look. Each test ends by checking that no error was logged.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // booted main menu for granted.
        ASSERT_TRUE(boot.booted());
        boot.harness().StepFrames(1);  // the boot switch to the main menu begins
        boot.FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), "MainMenu");
        harness().StepSeconds(0.5);
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }

    // GoogleTest builds a new fixture for each test, so each one has its own boot. It is made
    // before SetUp runs, which is why SetUp can begin by asking whether it succeeded.
    Kormo::Testing::TestBoot boot{Professions::Testing::ShippedGameBoot()};
};

TEST_F(MainMenuTest, TheShippedGameBootsIntoTheMainMenuWithoutAnError) {
    EXPECT_NE(harness().Find("School"), nullptr);
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, PauseButtonPausesTheQuitQuestionCoversThePanelAndResumeButtonResumes) {
    auto* panel = harness().Find("PausePanel")->GetComponent<PausePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->pannelVisible);
    ASSERT_TRUE(harness().Tap("PauseButton")) << harness().LogText();
    harness().StepSeconds(0.3);
    EXPECT_TRUE(PauseManager::IsPaused());
    // The PausePanel component is found while the panel is closed, so what is shown and hidden is
    // `pannel`, and its object is the one to ask.
    EXPECT_TRUE(panel->pannel->gameObject()->activeSelf());

    Engine::InputStep key;
    key.kind = Engine::InputStep::Kind::Key;
    key.key = Engine::KeyCode::Escape;
    ASSERT_TRUE(harness().Play({key}));
    harness().StepSeconds(0.3);
    EXPECT_TRUE(PauseManager::IsPaused()) << "the main menu's back key asks to quit, it does not resume";
    ASSERT_NE(WarningPanel::Instance(), nullptr) << "the quit question is open";
    // Being paused and showing the panel are separate states: the question hides the panel while
    // PauseManager stays paused, so both are checked.
    EXPECT_FALSE(panel->pannel->gameObject()->activeSelf()) << "the question covers the pause panel";

    // Cancelling must close only the question. The resume button tapped afterwards belongs to the
    // pause panel, so the panel has to be back before that tap.
    ASSERT_TRUE(harness().Tap("CancelButton"));
    harness().StepSeconds(0.8);
    EXPECT_TRUE(panel->pannel->gameObject()->activeSelf()) << "still paused: the panel is back";

    ASSERT_TRUE(harness().Tap("ResumeButton"));
    harness().StepSeconds(0.3);
    EXPECT_FALSE(PauseManager::IsPaused());
    EXPECT_FALSE(panel->pannel->gameObject()->activeSelf());
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, TheSoundToggleMutesTheGameAndShowsItsOffPicture) {
    Engine::GameObject* off = Engine::GameObject::FindByPath("Menu Canvas/SoundToggle/SoundOff");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->activeSelf()) << "sound is on at start";
    EXPECT_FALSE(Kormo::Audio::AudioControllerBase::IsMuted());

    ASSERT_TRUE(harness().Tap("SoundToggle")) << harness().LogText();
    // No time is stepped between the tap and these checks, so both the muting and the picture must
    // have changed by the time Tap returns.
    EXPECT_TRUE(Kormo::Audio::AudioControllerBase::IsMuted()) << "the tap mutes the game";
    EXPECT_TRUE(off->activeSelf()) << "and shows the sound-off picture";

    // The same button must undo both effects, and `off` still points at the object found at the
    // start, so the scene must stay loaded throughout.
    ASSERT_TRUE(harness().Tap("SoundToggle"));
    EXPECT_FALSE(Kormo::Audio::AudioControllerBase::IsMuted());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, TheFlagButtonSlidesOutTheLanguagesAndAFlagPicksItsLanguage) {
    auto* panel =
        Engine::GameObject::FindByPath("Menu Canvas/LanguageSettings/LanguagePanelHolder/LanguagePanel");
    ASSERT_NE(panel, nullptr);
    const Languages::Language start = Kormo::LocalizationManager::GetLanguage();
    // Picks a language that differs from the current one whatever the game started in: English
    // gives Russian, and anything else gives English. Without that, tapping the flag might change
    // nothing and the checks would prove little.
    const Languages::Language other =
        start == Languages::Language::English ? Languages::Language::Russian : Languages::Language::English;
    // Measured before the first tap, so the slide is checked relative to the layout: a panel
    // resting at x = 200 must open to 28, give or take 1, and later return to 200.
    const float closed = panel->rectTransform()->anchoredPosition.x;

    ASSERT_TRUE(harness().Tap("LanguageButton")) << harness().LogText();
    harness().StepSeconds(0.5);
    EXPECT_NEAR(panel->rectTransform()->anchoredPosition.x, closed - 172, 1)
        << "the panel slides in from the right";

    // The flag objects bear the names Languages::Name gives, so one call serves the tap, the
    // lookup of the mark and the path of the picture.
    ASSERT_TRUE(harness().Tap(Languages::Name(other))) << harness().LogText();
    harness().StepFrames(2);
    EXPECT_EQ(Kormo::LocalizationManager::GetLanguage(), other);
    // The mark is a child called "Chosen" under each flag. Looking it up by the language's name
    // lets the same check cover the new flag and the old one.
    auto chosen = [](Languages::Language lang) {
        return Engine::GameObject::Find(Languages::Name(lang))
            ->transform()
            ->Find("Chosen")
            ->gameObject()
            ->activeSelf();
    };
    EXPECT_TRUE(chosen(other)) << "the picked flag is marked";
    EXPECT_FALSE(chosen(start)) << "and only that one";
    auto* flag = Engine::GameObject::FindByPath("Menu Canvas/LanguageSettings/LanguageButton/Flag");
    // Compares textures, not names, so this relies on loading the same path again giving the
    // texture the button already holds.
    EXPECT_EQ(flag->GetComponent<Engine::Image>()->sprite,
              Engine::Sprite::Load("Sprites/Flags/" + Languages::Name(other)).texture())
        << "the button shows the new flag";

    // The button toggles the panel, so ending up closed also shows that picking a flag left it
    // open.
    ASSERT_TRUE(harness().Tap("LanguageButton"));
    harness().StepSeconds(0.5);
    EXPECT_NEAR(panel->rectTransform()->anchoredPosition.x, closed, 1) << "a second tap slides it away";
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, ThePlayButtonLeadsToTheSchoolRoom) {
    ASSERT_TRUE(harness().Tap("PlayButton")) << harness().LogText();
    // The tap only starts the change of scene; the current scene's name is read once the
    // transition has been played to its end.
    boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

TEST_F(MainMenuTest, EveryKidRejoicesWithASoundWhenTappedAndIdlesAgain) {
    for (const char* name : {"Kid Zumbel", "Kid Rhino", "Kid Cat", "Kid Dog", "Kid Pig", "Kid Raccoon"}) {
        Engine::GameObject* kid = harness().Find(name);
        ASSERT_NE(kid, nullptr) << name;
        auto* skeleton = kid->GetComponent<Engine::SkeletonAnimation>();
        ASSERT_NE(skeleton, nullptr) << name;
        ASSERT_NE(skeleton->skeletonData(), nullptr) << name << "'s rig is found";
        // Track 0 holds the clip the kid is playing. It is tested before its name is read, since a
        // track may have nothing on it.
        ASSERT_TRUE(skeleton->GetCurrent(0)) << name;
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Idle") << name;

        // The kid's position is taken as its feet, so the tap goes 1.2 world units higher to land
        // on the body: feet at y = -3 are tapped at -1.8.
        const Engine::Vector3 feet = kid->transform()->position();
        ASSERT_TRUE(harness().TapWorld({feet.x, feet.y + 1.2f})) << harness().LogText();
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Joy") << name << " rejoices";
        EXPECT_TRUE(Kormo::AudioController::IsSoundPlaying("Kid_Happy", Kormo::StreamGroup::FX)) << name;
        // Joy has to finish and hand over to Idle within these 1.4 s, so a longer Joy clip needs a
        // longer wait here. The other kids go on through the same time, and each must be idling
        // when its turn comes.
        harness().StepSeconds(1.4);
        EXPECT_EQ(skeleton->GetCurrent(0)->animationName(), "Idle") << name << " idles again";
    }
    EXPECT_FALSE(harness().LogContains(Engine::LogLevel::Error, "")) << harness().LogText();
}

}  // namespace
