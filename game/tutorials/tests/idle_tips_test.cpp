// Idle tips: the idle, visible and hidden rhythm on the manager's scaled time, reset and
// stop, one registration per tip, tips dropped with their scene, the self-timed hints'
// fingers, and the missing finger template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/testing/harness.h"
#include "framework/testing/test_boot.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/tests/finger_boot.h"
#include "game/tutorials/tips.h"

using namespace Engine;
using Game::Tutorials::FingerTip;
using Game::Tutorials::TapTip;
using Game::Tutorials::Tutorial;
using Kormo_Tutorials::Finger;
using Kormo_Tutorials::FingerManager;
using Kormo_Tutorials::FingerUtils;

namespace {

// Tips live as locals and their callbacks capture the test's own counters, so a test has to stop
// or destroy its tip before those counters go out of scope.
class TipTest : public Game::Tutorials::Testing::FingerBootTest {
protected:
    void SetUp() override {
        FingerBootTest::SetUp();
        // The pool reads the clip lengths on first use; the timings below need them.
        FingerManager::GetAvaliableFinger()->Release();
    }
};

// When the tip shows and hides, in seconds since the start.
struct Rhythm {
    // An event is stamped with the value of now before the step that raised it, because the clock
    // moves on after StepFrames returns. A recorded time can therefore read one 0.01 frame early.
    std::vector<double> shows, hides;
    double now = 0;
};

// The expected times follow from the settings: shown at 3, hidden at 3 + gesture, shown again at 5
// + gesture. Tolerances widen from 0.03 to 0.07 because each timer ends on a whole frame and the
// rounding adds up.
TEST_F(TipTest, ATapTipShowsAfterItsIdleTimeStaysForItsTapsAndComesBack) {
    TapTip tip;
    tip.IdleTime = 3;
    tip.HidenTime = 2;
    tip.Loops = 2;
    Rhythm r;
    tip.OnShow([&] { r.shows.push_back(r.now); }).OnHide([&] { r.hides.push_back(r.now); });
    tip.Start(Vector3{1, 1, 0});
    const double gesture = 2 * FingerUtils::TAP_ANIM_LENGTH;
    // A thousand steps of 0.01 make ten seconds, which reaches the second showing as long as the
    // two taps take less than about five.
    for (int i = 0; i < 1000; ++i) {
        harness().StepFrames(1);
        r.now += 0.01;
    }
    ASSERT_GE(r.shows.size(), 2u);
    ASSERT_GE(r.hides.size(), 1u);
    EXPECT_NEAR(r.shows[0], 3, 0.03);
    EXPECT_NEAR(r.hides[0], 3 + gesture, 0.05);
    EXPECT_NEAR(r.shows[1], 3 + gesture + 2, 0.07);
    // Stop only queues the removal. The manager drops the entry at the end of its next Tick, hence
    // the single frame before the check.
    tip.Stop();
    harness().StepFrames(1);
    EXPECT_FALSE(Tutorial::IsRegistered(&tip));
    EXPECT_EQ(Occupied(), 0);
}

TEST_F(TipTest, RegisteringTwiceAdvancesOnceAndResetWhileVisibleHidesOnce) {
    TapTip tip;
    tip.IdleTime = 1;
    tip.HidenTime = 1;
    // With endless loops the gesture never completes by itself, so the one hide counted below has
    // to come from Reset.
    tip.Loops = -1;
    int shows = 0, hides = 0;
    tip.OnShow([&] { ++shows; }).OnHide([&] { ++hides; });
    tip.Start(Vector3{});
    tip.Run();
    EXPECT_EQ(Tutorial::TipCount(), 1u) << "one registration per tip";
    // Advancing twice per frame would use up 1.2 of the one second idle time here and show the
    // tip. Advancing once uses 0.6, and the next 0.5 brings it to 1.1.
    harness().StepSeconds(0.6);
    EXPECT_EQ(shows, 0) << "advanced once per frame, not twice";
    harness().StepSeconds(0.5);
    EXPECT_EQ(shows, 1);
    tip.Reset();
    // The second call finds the tip idle, so it only refills the idle timer.
    tip.Reset();
    EXPECT_EQ(hides, 1) << "only a visible finger is hidden";
    EXPECT_EQ(Occupied(), 0) << "the finger went back to the pool";
    // 0.9 stays short of the refilled one second, and the further 0.2 passes it.
    harness().StepSeconds(0.9);
    EXPECT_EQ(shows, 1) << "the next showing comes IdleTime after the reset";
    harness().StepSeconds(0.2);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(Occupied(), 1);
    tip.Stop();
    EXPECT_EQ(Occupied(), 0);
}

TEST_F(TipTest, TipsStandStillAtTimeScaleZeroAndLeaveWithTheirScene) {
    auto tip = std::make_unique<TapTip>();
    tip->IdleTime = 0.5f;
    int shows = 0;
    tip->OnShow([&] { ++shows; });
    Scene level = SceneManager::CreateScene("Level");
    // A tip is tied to the scene that is active when it registers, so Level must be active before
    // Start.
    SceneManager::SetActiveScene(level);
    tip->Start(Vector3{});
    // Two seconds are four times the idle time, so a tip running on unscaled time would certainly
    // show.
    Time::SetTimeScale(0);
    harness().StepSeconds(2);
    EXPECT_EQ(shows, 0) << "scaled time stands still";
    Time::SetTimeScale(1);
    SceneManager::UnloadSceneAsync(level);
    harness().StepFrames(3);
    // Only the manager's entry goes. The test still owns the tip object, which is why its address
    // can be asked about.
    EXPECT_FALSE(Tutorial::IsRegistered(tip.get())) << "the tips of an unloaded scene are dropped";
    harness().StepSeconds(1);
    EXPECT_EQ(shows, 0);

    TapTip other;
    other.Start(Vector3{});
    {
        // Destruction removes the entry at once, unlike Stop, so no frame is stepped before the
        // count falls from 2 to 1.
        TapTip gone;
        gone.Start(Vector3{});
        EXPECT_EQ(Tutorial::TipCount(), 2u);
    }
    EXPECT_EQ(Tutorial::TipCount(), 1u) << "a destroyed tip leaves the manager";
    EXPECT_EQ(Tutorial::Instance()->gameObject()->name(), "Tutorial Manager");
}

TEST_F(TipTest, ADragAndDropTipCarriesItsObjectAndDiesQuietlyWhileVisible) {
    struct Carried : Game::IDraggable {
        std::vector<std::string> calls;
        void BeginDrag() override { calls.push_back("begin"); }
        void Drag(Vector3) override {
            // Runs of drag calls collapse into one entry, which keeps the expected sequence
            // independent of the frame count.
            if (calls.empty() || calls.back() != "drag") calls.push_back("drag");
        }
        void EndDrag() override { calls.push_back("end"); }
    } carried;
    int hides = 0;
    {
        Game::Tutorials::DragNDropTip tip;
        tip.IdleTime = 0.1f;
        tip.HidenTime = 5;
        tip.Loops = 1;
        tip.dragDuration = 0.5f;
        tip.OnHide([&] { ++hides; });
        tip.Start([&] { return Game::Tutorials::DragNDropData({{0, 0, 0}, {2, 0, 0}}, &carried); });
        // The wait covers the 0.1 idle time, two tap-down lengths and the 0.5 drag, each with a
        // little slack. The first gesture has ended by then, but the five second hidden time has
        // not.
        harness().StepSeconds(0.15 + 2 * FingerUtils::TAP_DOWN_ANIM_LENGTH + 0.6);
        EXPECT_EQ(carried.calls, (std::vector<std::string>{"begin", "drag", "end"}));
        EXPECT_EQ(hides, 1);
        // 700 frames are about seven seconds, more than the hidden time. The loop stops as soon as
        // the tip shows, so the scope ends with it visible.
        for (int i = 0; i < 700 && tip.state() != FingerTip::State::Visible; ++i) harness().StepFrames(1);
        ASSERT_EQ(tip.state(), FingerTip::State::Visible) << "shown again after its hidden time";
        EXPECT_EQ(Occupied(), 1);
    }
    EXPECT_EQ(hides, 1) << "destroying a visible tip runs no hide callback";
    EXPECT_EQ(Occupied(), 0) << "its finger went back to the pool";
    // Steps on after the tip is gone, so a tween still calling into it would run here.
    harness().StepSeconds(1);
}

// Each showing builds a new gesture and takes a finger from the pool. The pool stays at one finger
// only if each hide gives it back.
TEST_F(TipTest, ManyShowingsReuseOneFinger) {
    TapTip tip;
    tip.IdleTime = 0.05f;
    tip.HidenTime = 0.05f;
    tip.Loops = 1;
    int shows = 0;
    tip.OnShow([&] { ++shows; });
    tip.Start(Vector3{});
    while (shows < 100) harness().StepFrames(1);
    EXPECT_EQ(FingerManager::Fingers().size(), 1u) << "the count stays flat over 100 showings";
    tip.Stop();
}

TEST_F(TipTest, TheTapTipComponentTakesAFingerAgainForEachShowing) {
    GameObject* host = GameObject::Create("Hint");
    GameObject* target = GameObject::Create("Target");
    auto* hint = host->AddComponent<Game::Tutorials::TapTipComponent>();
    hint->settigns.idleTime = 0.2f;
    hint->settigns.hidenTime = 0.2f;
    hint->settigns.repeats = 1;
    int taps = 0;
    hint->OnTap([&] { ++taps; }).Show(target->transform());
    harness().StepSeconds(0.25 + 0.01);
    // One full cycle is a single tap plus the 0.2 hidden time, so stepping it moves from the first
    // showing to the same point in the second.
    const double cycle = FingerUtils::TAP_ANIM_LENGTH + 0.2;
    ASSERT_NE(hint->finger, nullptr);
    Finger* mine = hint->finger->FingerTransform();
    ASSERT_NE(mine, nullptr);
    harness().StepSeconds(cycle);
    ASSERT_NE(hint->finger->FingerTransform(), nullptr) << "showing again on a finger it owns";
    // Someone else takes a finger while the hint shows: never the hint's own.
    Finger* other = FingerManager::GetAvaliableFinger();
    EXPECT_NE(other, hint->finger->FingerTransform());
    EXPECT_FALSE(hint->finger->FingerTransform()->isAvaliable());
    other->Release();
    EXPECT_GE(taps, 1);
    hint->Hide();
    EXPECT_EQ(Occupied(), 0);
}

TEST_F(TipTest, TapTutorialResetAndEnableLeaveOneHintRunning) {
    GameObject* host = GameObject::Create("Hint");
    auto* hint = host->AddComponent<Game::TapTutorial>();
    hint->maxIdleTime = 0.3f;
    hint->Enable([] { return Vector3{}; });
    harness().StepSeconds(0.4);
    EXPECT_TRUE(hint->isPlaying);
    EXPECT_EQ(Occupied(), 1);
    hint->Reset();
    EXPECT_EQ(Occupied(), 0) << "reset stops the running hint";
    // Reset leaves the component enabled with its callback, so after 0.4 the hint is running
    // again. Enable then has a live hint to replace.
    harness().StepSeconds(0.4);
    hint->Enable([] { return Vector3{1, 0, 0}; });
    harness().StepSeconds(0.4);
    EXPECT_EQ(Occupied(), 1) << "one hint at a time after reset and enable";
    hint->Disable();
    EXPECT_EQ(Occupied(), 0);
}

// A resources folder without the finger template.
TEST(TipMissingTemplate, NoFingerIsMadeAndGesturesDoNothing) {
    // This test boots by itself because the TipTest setup calls Release on the finger it gets, and
    // here that pointer is null.
    const auto root = Testing::TempDir() / "no_finger_assets";
    std::filesystem::create_directories(root / "Resources");
    Kormo::Testing::TestBootDef def;
    def.afterFirstScene = false;
    def.assetsRoot = root.string();
    def.registerTypes = Game::Tutorials::RegisterTutorialTypes;
    Kormo::Testing::TestBoot boot(def);
    EXPECT_EQ(FingerManager::GetAvaliableFinger(), nullptr);
    EXPECT_TRUE(boot.harness().LogContains("FingerTutorial/Prefabs/FingerPrefab"))
        << "the missing template is logged";
    auto tap = std::make_shared<Tap>(Vector3{}, false);
    bool completed = false;
    tap->OnComplete([&] { completed = true; });
    Kormo_Tutorials::FingerTutorial tutorial(tap);
    tutorial.Play();
    boot.harness().StepSeconds(1);
    EXPECT_EQ(tutorial.FingerTransform(), nullptr);
    EXPECT_FALSE(completed) << "no endless zero-length tween runs";
    EXPECT_EQ(Engine::Tween::ActiveCount(), 0);
}

}  // namespace
