// The global pause and what follows it: application pauses allowed or locked out, the
// full-screen advertisement, the forced zero time scale, the pause buttons, the tweens
// paused exactly and resumed exactly, and the audio bridge.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/awake_static.h"
#include "framework/core/debug.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/tween_init.h"

namespace {

using Kormo::PauseManager;
using Kormo::ADS::Core::AdsInterop;
using Kormo::Utility::AudioCoreBridge;

// Drives the global pause through direct calls, application events, advertisement flags and button
// clicks, then checks the paused state, time scale, raised events, tweens and audio hooks. The
// base fixture calls StaticAwake, which links application pauses to PauseManager, and records what
// OnPause passes. TweenPauseTest adds InitDefault, which makes tweens follow the pause. The
// startup test uses neither fixture, because it needs both links absent.
class PauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        PauseManager::StaticAwake();
        PauseManager::OnPause() += Engine::Delegate<void(bool)>([this](bool p) { raised.push_back(p); });
    }
    // 0.05 s frames hold two physics steps of 0.02 s.
    Engine::Testing::Harness harness{0.05};
    std::vector<bool> raised;
};

TEST_F(PauseTest, ApplicationPauseFollowsTheGamePauseAndTheAdvertisement) {
    struct Case {
        const char* name;
        bool gamePaused;
        bool adVisible;
        bool expectAppPause;
    };
    // The three rows give: allowed, false to true and back to false; game pause, true throughout;
    // advertisement, false throughout.
    for (const Case c :
         {Case{"allowed", false, false, true}, Case{"locked by the game pause", true, false, false},
          Case{"full-screen advertisement", false, true, false}}) {
        SCOPED_TRACE(c.name);
        PauseManager::SetPause(c.gamePaused);
        AdsInterop::isFullscreenAdVisible(c.adVisible);
        // Taken before the event because the game-pause row is already paused. There the
        // application pause changes nothing, yet IsPaused() must still be true.
        const bool before = PauseManager::IsPaused();
        Engine::Runtime::SendApplicationPause(true);
        EXPECT_EQ(PauseManager::IsPaused(), before || c.expectAppPause);
        Engine::Runtime::SendApplicationPause(false);
        EXPECT_EQ(PauseManager::IsPaused(), c.gamePaused) << "returning to the app undoes only an app pause";
        EXPECT_FLOAT_EQ(Engine::Time::timeScale(), c.gamePaused ? 0.f : 1.f);
        // The flag and the pause outlive a loop pass, so both are cleared before the next row sets
        // its own.
        AdsInterop::isFullscreenAdVisible(false);
        PauseManager::SetPause(false);
    }
}

TEST_F(PauseTest, GamePauseLocksAppPausesUntilTheExplicitResume) {
    Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::SceneLoader, true);
    PauseManager::SetPause(true);
    EXPECT_FALSE(PauseManager::IsAppPauseAllowed());
    EXPECT_TRUE(harness.LogContains("App pause locked")) << harness.LogText();
    // A trip to the background and back. The first event arrives while locked and is ignored, so
    // the second has no application pause to undo.
    Engine::Runtime::SendApplicationPause(true);
    Engine::Runtime::SendApplicationPause(false);
    EXPECT_TRUE(PauseManager::IsPaused()) << "coming back from the background must not resume a game pause";
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.f);

    PauseManager::SetPause(false);
    EXPECT_TRUE(harness.LogContains("App pause unlocked")) << harness.LogText();
    // This pause leaves the lock open, which is what allows the matching false event to end it.
    Engine::Runtime::SendApplicationPause(true);
    EXPECT_TRUE(PauseManager::IsPaused()) << "after the explicit resume application pauses work again";
    EXPECT_TRUE(PauseManager::IsAppPauseAllowed()) << "an application pause does not lock";
}

TEST_F(PauseTest, OnPauseIsRaisedOncePerChange) {
    // Four calls but two changes: the first raises true, the repeat and the application pause find
    // the game already paused, and the toggle raises false.
    PauseManager::SetPause(true);
    PauseManager::SetPause(true);
    Engine::Runtime::SendApplicationPause(true);
    PauseManager::TogglePause();
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
}

TEST_F(PauseTest, TimeScaleIsForcedToZeroWhilePausedAndOneAfter) {
    PauseManager::SetPause(true);
    harness.StepFrames(1);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.f);
    // Stands for other code changing the scale during a pause. The value is not refused at once;
    // it is overwritten in the next frame, so it can hold until then.
    Engine::Time::SetTimeScale(1.f);
    harness.StepFrames(1);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.f) << "the physics step after the change sets 0 again";

    PauseManager::SetPause(false);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.f);
    // Gives a forcing step left over from the pause time to show itself by setting 0 again.
    harness.StepFrames(3);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.f) << "the forcing ends with the pause";
    Engine::Time::SetTimeScale(0.5f);
    harness.StepFrames(2);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.5f) << "outside a pause the time scale is left alone";
}

TEST_F(PauseTest, PauseButtons) {
    Engine::GameObject* object = Engine::GameObject::Create("pause");
    auto* button = object->AddComponent<Engine::Button>();
    auto* pauseButton = object->AddComponent<Kormo::PauseButton>();
    button->onClick.Invoke();
    EXPECT_TRUE(PauseManager::IsPaused()) << "PauseButton pauses by default";
    // The field is read at click time: changing it after the component was added affects the next
    // click.
    pauseButton->pause = false;
    button->onClick.Invoke();
    EXPECT_FALSE(PauseManager::IsPaused()) << "PauseButton with pause false resumes";

    Engine::GameObject* toggleObject = Engine::GameObject::Create("toggle");
    auto* toggle = toggleObject->AddComponent<Engine::Button>();
    // The toggle starts from the resumed state the previous click left, so its first click pauses
    // and its second resumes.
    toggleObject->AddComponent<Kormo::PauseToggleButton>();
    toggle->onClick.Invoke();
    EXPECT_TRUE(PauseManager::IsPaused());
    toggle->onClick.Invoke();
    EXPECT_FALSE(PauseManager::IsPaused());
}

TEST_F(PauseTest, ListenerPauseGoesThroughTheAudioBridgeAndItsFailuresAreIgnored) {
    std::vector<bool> listener;
    // The handler refers to a local vector. It is replaced further down, before that vector goes
    // out of scope.
    AudioCoreBridge::SetListenerPauseHandler([&](bool p) { listener.push_back(p); });
    PauseManager::SetPause(true);
    PauseManager::SetPause(false);
    EXPECT_EQ(listener, (std::vector<bool>{true, false}));

    // Both hooks now throw. The pause still takes effect and ListenerPaused() still reports true,
    // so the bridge's own state does not depend on its handler succeeding.
    AudioCoreBridge::SetListenerPauseHandler([](bool) { throw std::runtime_error("no listener"); });
    AudioCoreBridge::SetTimeScaleHandler([](bool) { throw std::runtime_error("no groups"); });
    PauseManager::SetPause(true);
    EXPECT_TRUE(PauseManager::IsPaused()) << "a failing audio hook must not stop the pause";
    EXPECT_TRUE(AudioCoreBridge::ListenerPaused());
    EXPECT_NO_THROW(AudioCoreBridge::ChangeHandleTimeScaleForAudio(false));
}

class TweenPauseTest : public PauseTest {
protected:
    // The override hides the base version, so it has to be called explicitly; without it
    // StaticAwake would not run and raised would stay empty.
    void SetUp() override {
        PauseTest::SetUp();
        Kormo::Initialize::TweenInit::InitDefault();
    }
    // The length of 100 keeps the tween unfinished over the few 0.05 s frames stepped here, so a
    // stopped tween means a pause or a kill, not an end.
    static Engine::TweenHandle Running() {
        return Engine::Tween::Float(0, 1, 100, [](float) {});
    }
};

TEST_F(TweenPauseTest, ResumePlaysOnlyTheTweensThePauseStopped) {
    Engine::TweenHandle running = Running();
    Engine::TweenHandle pausedBefore = Running();
    // Paused by hand before the game pause, so it is not among the tweens the pause itself stops.
    // Resuming must go by that set and not play whatever is paused.
    pausedBefore.Pause();
    harness.StepFrames(1);

    PauseManager::SetPause(true);
    EXPECT_FALSE(running.IsPlaying());
    harness.StepFrames(2);
    PauseManager::SetPause(false);
    EXPECT_TRUE(running.IsPlaying()) << "a tween running at the pause resumes";
    // Active but not playing means paused; a killed tween would fail this check.
    EXPECT_TRUE(pausedBefore.IsActive());
    EXPECT_FALSE(pausedBefore.IsPlaying()) << "a tween paused before the game pause stays paused";
}

TEST_F(TweenPauseTest, TweensKilledDuringThePauseAreSkipped) {
    Engine::TweenHandle killed = Running();
    Engine::TweenHandle kept = Running();
    PauseManager::SetPause(true);
    killed.Kill();
    // May take the killed tween's slot; the stale handle must not start it.
    Engine::TweenHandle newcomer = Running();
    // Paused by hand so that a wrong resume shows: if the killed tween's handle reached this one,
    // it would be playing after SetPause(false).
    newcomer.Pause();
    PauseManager::SetPause(false);
    EXPECT_FALSE(killed.IsActive());
    EXPECT_TRUE(kept.IsPlaying());
    EXPECT_FALSE(newcomer.IsPlaying()) << "resuming must not play a tween through a killed one's handle";
}

TEST_F(TweenPauseTest, AnApplicationPauseAlsoStopsAndResumesTweens) {
    Engine::TweenHandle running = Running();
    // No SetPause call is made here: the tweens react to the pause state, whichever source changed
    // it.
    Engine::Runtime::SendApplicationPause(true);
    EXPECT_FALSE(running.IsPlaying());
    Engine::Runtime::SendApplicationPause(false);
    EXPECT_TRUE(running.IsPlaying());
}

}  // namespace

namespace {

TEST(PauseStartupTest, HooksStopAtOnceWhenStartupInitializationIsOff) {
    Engine::Testing::Harness harness;
    // With this flag off, both hooks leave by throwing SkipAwakeStatic before they subscribe
    // anything.
    Kormo::AwakeStatic::enabled = false;
    EXPECT_THROW(PauseManager::StaticAwake(), Kormo::AwakeStatic::SkipAwakeStatic);
    EXPECT_THROW(Kormo::Initialize::TweenInit::InitDefault(), Kormo::AwakeStatic::SkipAwakeStatic);
    // The flag is static and would stay off for later tests. EXPECT_THROW does not end the test
    // when it fails, so this line is reached in that case too.
    Kormo::AwakeStatic::enabled = true;
    EXPECT_EQ(Kormo::ApplicationEventAgent::Instance(), nullptr) << "a stopped hook subscribes nothing";

    Engine::TweenHandle running = Engine::Tween::Float(0, 1, 100, [](float) {});
    Engine::Runtime::SendApplicationPause(true);
    EXPECT_FALSE(PauseManager::IsPaused()) << "without StaticAwake the application pause is not followed";
    PauseManager::SetPause(true);
    EXPECT_TRUE(running.IsPlaying()) << "without InitDefault tweens do not follow the pause";
}

}  // namespace
