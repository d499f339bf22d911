// The finger tutorial on the shipped hand: clip lengths from the rig, tap, drag and
// drag-and-drop timing and paths, chains in order, the pool, the finger's ownership rules,
// stops that do not move a chain on, the missing template, and the hand drawn over a button.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "framework/core/service_container.h"
#include "framework/testing/test_boot.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/primitives.h"
#include "game/tutorials/tests/finger_boot.h"

using namespace Engine;
using Kormo_Tutorials::Finger;
using Kormo_Tutorials::FingerManager;
using Kormo_Tutorials::FingerTutorial;
using Kormo_Tutorials::FingerUtils;

namespace {

using FingerTest = Game::Tutorials::Testing::FingerBootTest;

// Runs gestures on the shipped hand in simulated time and checks what a caller would see: callback
// counts and order, finger positions, clip names and pool state. A typical test builds a gesture,
// gives it to a FingerTutorial, plays it and steps the harness by times computed from the clip
// lengths. Those lengths are filled on first use of the pool, so tests read them only after a
// finger or tutorial exists. The fixture boots afresh for each test and steps by 10 ms, so margins
// such as 0.03 s are three steps.
TEST_F(FingerTest, ClipLengthsComeFromTheRigAndFingersLiveOnThePersistentObject) {
    Finger* finger = FingerManager::GetAvaliableFinger();
    ASSERT_NE(finger, nullptr) << "the shipped template makes a finger";
    ASSERT_TRUE(finger->skeleton);
    EXPECT_FLOAT_EQ(FingerUtils::TAP_ANIM_LENGTH, finger->skeleton->AnimationDuration("Tap"));
    EXPECT_GT(FingerUtils::TAP_ANIM_LENGTH, 0.f);
    EXPECT_FLOAT_EQ(FingerUtils::TAP_DOWN_ANIM_LENGTH, finger->skeleton->AnimationDuration("Tap_Down"));
    EXPECT_FLOAT_EQ(FingerUtils::SWIPE_ANIM_LEENGTH, finger->skeleton->AnimationDuration("Swipe_Up"));
    EXPECT_FLOAT_EQ(FingerUtils::WIPE_ANIM_LENGTH, finger->skeleton->AnimationDuration("Wipe"));
    // Walks the enum from 0 up to None, which covers 26 clips. None has to stay the last member,
    // since anything placed after it would not be checked against the rig.
    for (int a = 0; a < static_cast<int>(Kormo_Tutorials::FingerAnimations::None); ++a) {
        auto name = Kormo_Tutorials::FingerAnimationName(static_cast<Kormo_Tutorials::FingerAnimations>(a));
        EXPECT_TRUE(finger->skeleton->HasAnimation(name)) << "the rig has the clip " << name;
    }
    EXPECT_EQ(finger->transform()->parent(), Kormo::ServiceContainer::container()->transform())
        << "pooled under the persistent service object";
    // Asking the pool for a finger also marks it occupied, without a separate Ocupy call.
    EXPECT_FALSE(finger->isAvaliable());
}

// Brackets the end of the gesture from both sides: 0.03 s before three clip lengths nothing has
// completed, and 0.03 s after them it has completed exactly once.
TEST_F(FingerTest, ATapOfThreeRepeatsTakesThreeTapLengths) {
    auto tap = std::make_shared<Tap>(Vector3{1, 2, 0}, false);
    int taps = 0, completions = 0;
    tap->SetLoops(3).OnTap([&] { ++taps; }).OnComplete([&] { ++completions; });
    FingerTutorial tutorial(tap);
    tutorial.Play();
    // Fetched while the tutorial owns the finger, because FingerTransform returns null once it has
    // been given back, and the pointer is needed for the checks at the end.
    Finger* finger = tutorial.FingerTransform();
    ASSERT_NE(finger, nullptr);
    EXPECT_TRUE(finger->gameObject()->activeSelf());
    EXPECT_EQ(finger->transform()->position(), (Vector3{1, 2, 0}));
    const double length = FingerUtils::TAP_ANIM_LENGTH;
    harness().StepSeconds(3 * length - 0.03);
    EXPECT_EQ(completions, 0) << "still tapping just before 3 x TAP_ANIM_LENGTH";
    // Touches fall at 0.5, 1.5 and 2.5 clip lengths, so all three are already counted before the
    // last pass ends.
    EXPECT_EQ(taps, 3) << "a touch half a clip into each pass";
    harness().StepSeconds(0.06);
    EXPECT_EQ(completions, 1) << "done at 3 x TAP_ANIM_LENGTH";
    EXPECT_FALSE(tutorial.IsPlaying());
    EXPECT_TRUE(finger->isAvaliable()) << "a one-gesture tutorial gives its finger back";
    EXPECT_FALSE(finger->gameObject()->activeSelf());
}

TEST_F(FingerTest, DragAndDragAndDropEndAtTheTarget) {
    const std::vector<Vector3> path{{0, 0, 0}, {1, 1, 0}, {2, -1, 0}};
    {
        auto drag = std::make_shared<Drag>(path, 1.f);
        // A value off the path, so the checks below fail if the completion callback never runs.
        Vector3 atEnd{-9, -9, 0};
        FingerTutorial tutorial(drag);
        Finger* finger = tutorial.FingerTransform();
        ASSERT_NE(finger, nullptr);
        // Records the position at the moment of completion, before the later steps or the finger's
        // release can change what is seen.
        drag->OnComplete([&] { atEnd = finger->transform()->position(); });
        tutorial.Play();
        EXPECT_EQ(finger->transform()->position(), path[0]) << "starts at the first point";
        // The drag lasts 1 s; the extra 0.05 s leaves five steps for the completion to arrive.
        harness().StepSeconds(1.05);
        EXPECT_NEAR(atEnd.x, 2, 1e-3);
        EXPECT_NEAR(atEnd.y, -1, 1e-3);
    }
    {
        // The first tutorial went out of scope with its block and stopped itself, so this one
        // starts with no drag still running.
        auto dnd = std::make_shared<DragNDrop>(path, 1.f, PathType::CatmullRom);
        std::vector<std::string> events;
        std::vector<Vector3> dragged;
        Vector3 atDrop{-9, -9, 0};
        FingerTutorial tutorial(dnd);
        Finger* finger = tutorial.FingerTransform();
        ASSERT_NE(finger, nullptr);
        dnd->OnPickUp([&] { events.push_back("pickup"); })
            .OnDrag([&](Vector3 p) { dragged.push_back(p); })
            .OnDrop([&] {
                events.push_back("drop");
                atDrop = finger->transform()->position();
            })
            .OnComplete([&] { events.push_back("complete"); });
        tutorial.Play();
        // Stops three steps short of the end of the press, when neither pickup nor drop may have
        // happened. The next 0.06 s crosses that boundary.
        harness().StepSeconds(FingerUtils::TAP_DOWN_ANIM_LENGTH - 0.03);
        EXPECT_TRUE(events.empty()) << "pressing down";
        harness().StepSeconds(0.06);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], "pickup");
        // Brings the total to two press lengths plus 1.03 s, just past the whole press, move and
        // release sequence.
        harness().StepSeconds(1 + FingerUtils::TAP_DOWN_ANIM_LENGTH);
        EXPECT_EQ(events, (std::vector<std::string>{"pickup", "drop", "complete"}));
        // A 1 s move at 10 ms steps gives about 100 updates; asking for more than 50 proves a
        // steady stream without depending on the exact count.
        EXPECT_GT(dragged.size(), 50u) << "a drag step every frame of the move";
        EXPECT_NEAR(atDrop.x, 2, 1e-3) << "dropped at the target";
        EXPECT_NEAR(atDrop.y, -1, 1e-3);
        EXPECT_TRUE(finger->isAvaliable());
    }
}

// Loops set on the tutorial repeat the whole list, not each gesture, so the expected order is tap,
// swipe, point and then the same again. The tutorial's own completion callback must fire once,
// after the last loop.
TEST_F(FingerTest, AChainPlaysItsGesturesInOrderForEachLoopAndCompletesOnce) {
    std::vector<std::string> played;
    auto a = std::make_shared<Tap>(Vector3{0, 0, 0}, false);
    auto b = std::make_shared<Swipe>(Vector3{0, 0, 0}, Vector3{3, -1, 0});
    auto c = std::make_shared<Point>(Vector3{1, 0, 0}, Kormo_Tutorials::Directions::Left);
    a->OnComplete([&] { played.push_back("tap"); });
    b->OnComplete([&] { played.push_back("swipe"); });
    c->OnComplete([&] { played.push_back("point"); });
    int done = 0;
    FingerTutorial tutorial({a, b, c});
    tutorial.SetLoops(2).OnComplete([&] { ++done; });
    Finger* finger = tutorial.FingerTransform();
    ASSERT_NE(finger, nullptr);
    tutorial.Play();
    // Two rounds of the three clip lengths, plus 0.2 s for the steps lost when one gesture hands
    // over to the next.
    harness().StepSeconds(2 * (FingerUtils::TAP_ANIM_LENGTH + FingerUtils::SWIPE_ANIM_LEENGTH +
                               FingerUtils::POINT_ANIM_LENGTH) +
                          0.2);
    EXPECT_EQ(played, (std::vector<std::string>{"tap", "swipe", "point", "tap", "swipe", "point"}));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(finger->isAvaliable());
    EXPECT_EQ(Swipe::IntervalClip({0, 0, 0}, {3, -1, 0}), "Swipe_Right_Stationary");
    EXPECT_EQ(Swipe::IntervalClip({0, 0, 0}, {1, -3, 0}), "Swipe_Down_Stationary");
}

// The negative hold lasts 1000 s per pass, so within this test only NextStep can bring the tap on.
TEST_F(FingerTest, NextStepMovesAnEndlessGestureOnAndHidingKeepsTheUpdateRunning) {
    auto hold = std::make_shared<TapNHold>(Vector3{0, 0, 0}, -1.f);
    auto tap = std::make_shared<Tap>(Vector3{1, 0, 0}, false);
    bool tapStarted = false;
    // Set on the tap's completion, so the final check requires the tap to run its full length
    // after NextStep, not merely to begin.
    tap->OnComplete([&] { tapStarted = true; });
    FingerTutorial tutorial({hold, tap});
    int updates = 0;
    tutorial.OnUpdate([&] { ++updates; });
    tutorial.Play();
    EXPECT_EQ(tutorial.activePrimitive(), hold.get());
    tutorial.Hide();
    // Counted after Hide, so any growth comes from updates made while the finger is hidden.
    const int before = updates;
    harness().StepSeconds(0.5);
    EXPECT_GT(updates, before) << "the update callback keeps firing while hidden";
    EXPECT_EQ(tutorial.activePrimitive(), hold.get()) << "hiding does not move the chain on";
    tutorial.Show();
    tutorial.NextStep();
    EXPECT_EQ(tutorial.activePrimitive(), tap.get());
    harness().StepSeconds(FingerUtils::TAP_ANIM_LENGTH + 0.05);
    EXPECT_TRUE(tapStarted);
}

// Pausing a gesture also freezes the skeleton, so Show has to restore its time scale as well as
// replay the tween.
TEST_F(FingerTest, ShowingAPausedGestureAnimatesTheFingerAgain) {
    auto tap = std::make_shared<Tap>(Vector3{0, 0, 0}, true);
    FingerTutorial tutorial(tap);
    Finger* finger = tutorial.FingerTransform();
    ASSERT_NE(finger, nullptr);
    ASSERT_TRUE(finger->skeleton);
    tutorial.Play();
    tap->Pause();
    EXPECT_EQ(finger->skeleton->timeScale, 0) << "a paused gesture holds the finger's pose";
    tutorial.Show();
    EXPECT_EQ(finger->skeleton->timeScale, 1) << "showing plays the gesture again, finger and all";
    // Comparing track time before and after ten steps proves the clip really advances, which a
    // time scale of 1 alone would not show.
    const float before = finger->skeleton->GetCurrent(0)->trackTime();
    harness().StepSeconds(0.1);
    EXPECT_GT(finger->skeleton->GetCurrent(0)->trackTime(), before);
}

// Killing an active drag-and-drop completes it and fires its completion callbacks, the same signal
// that normally starts the next gesture. This checks that Stop and Hide both keep that signal from
// moving the chain on.
TEST_F(FingerTest, StoppingOrHidingADragAndDropDoesNotMoveTheChainOn) {
    for (const bool hide : {false, true}) {
        auto dnd = std::make_shared<DragNDrop>(Vector3{0, 0, 0}, Vector3{2, 0, 0}, 1.f);
        auto tap = std::make_shared<Tap>(Vector3{5, 5, 0}, false);
        int tapStarts = 0;
        tap->OnTap([&] { ++tapStarts; });
        FingerTutorial tutorial({dnd, tap});
        tutorial.Play();
        // Half a second is less than the 1 s move alone, so the sequence is sure to be active when
        // it is stopped or hidden.
        harness().StepSeconds(0.5);
        if (hide)
            tutorial.Hide();
        else
            tutorial.Stop();
        EXPECT_EQ(tutorial.activePrimitive(), dnd.get()) << (hide ? "hide" : "stop");
        harness().StepSeconds(1);
        EXPECT_EQ(tapStarts, 0) << "the next gesture never played after " << (hide ? "hide" : "stop");
    }
}

TEST_F(FingerTest, GesturesPlayTheirClipsAndFollowOnlyOnceTheyHaveAFinger) {
    GameObject* mover = GameObject::Create("Mover");
    struct Case {
        std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase> gesture;
        const char* clip;
    };
    // Covers clip names chosen by a flag, names joined from a direction, and fixed ones. The
    // strings are compared exactly with the clip on track 0.
    const Case cases[] = {
        {std::make_shared<Twist>(Vector3{}, RotationType::CounterClockWise), "Twist_AntiClockWise"},
        {std::make_shared<Zoom>(Vector3{}, ZoomType::Out), "Zoom_Out"},
        {std::make_shared<Point>(Vector3{}, Kormo_Tutorials::Directions::Right), "Point_Right"},
        {std::make_shared<Swipe>(Vector3{}, Kormo_Tutorials::Directions::Left), "Swipe_Left"},
        {std::make_shared<Tap>(Vector3{}, true), "Tap_Scaling"},
        {std::make_shared<DoubleTap>(Vector3{}), "Double_Tap"},
        {std::make_shared<Shake>(Vector3{}), "Shake"},
        {std::make_shared<Wipe>(Vector3{}), "Wipe"},
    };
    for (const Case& c : cases) {
        // Lives for one iteration, so its destructor stops the gesture before the next case is
        // played.
        FingerTutorial tutorial(c.gesture);
        tutorial.Play();
        Finger* finger = tutorial.FingerTransform();
        ASSERT_NE(finger, nullptr);
        ASSERT_TRUE(finger->skeleton->GetCurrent(0));
        EXPECT_EQ(finger->skeleton->GetCurrent(0)->animationName(), c.clip);
    }

    // This gesture was never given to a tutorial and has no finger, so SetParent has nothing to
    // follow with and adds no callback.
    auto early = std::make_shared<Shake>(Vector3{});
    early->SetParent(mover->transform());
    EXPECT_TRUE(early->onUpdateCallbacks.empty()) << "no finger yet: no follow callback";
    auto late = std::make_shared<Shake>(Vector3{});
    FingerTutorial tutorial(late);
    // The tutorial's constructor has already given the gesture its finger, so the same call now
    // does register the follow callback.
    late->SetParent(mover->transform());
    tutorial.Play();
    // Moved after Play, so the finger can reach (2, 1, 0) only through the update callback and not
    // through its initial placement.
    mover->transform()->SetPosition({2, 1, 0});
    harness().StepFrames(2);
    EXPECT_EQ(tutorial.FingerTransform()->transform()->position(), (Vector3{2, 1, 0})) << "follows the mover";

    auto hold = std::make_shared<TapNHold>(Vector3{}, -1.f);
    FingerTutorial holding(hold);
    holding.Play();
    harness().StepSeconds(5);
    EXPECT_TRUE(holding.IsPlaying()) << "a negative hold lasts INFINITY_ seconds";
}

TEST_F(FingerTest, AFingerIsReleasedOnlyByItsOwner) {
    Finger* first = FingerManager::GetAvaliableFinger();
    ASSERT_NE(first, nullptr);
    first->Release();
    // The second release finds the finger already free and must change nothing. The two requests
    // that follow, with no release between them, must then return different fingers.
    first->Release();
    Finger* a = FingerManager::GetAvaliableFinger();
    Finger* b = FingerManager::GetAvaliableFinger();
    EXPECT_NE(a, b) << "a double release does not hand one finger to two users";
    a->Release();
    b->Release();

    auto t1 = std::make_unique<FingerTutorial>(std::make_shared<Tap>(Vector3{}, false));
    Finger* shared = t1->FingerTransform();
    // Stopping gives the finger back and ends the ownership, even though the tutorial object still
    // exists.
    t1->Stop();
    auto t2 = std::make_unique<FingerTutorial>(std::make_shared<Tap>(Vector3{}, false));
    ASSERT_EQ(t2->FingerTransform(), shared) << "the pool hands the free finger on";
    // By now the finger belongs to the second tutorial. Neither another Stop nor the destructor of
    // the first may free it, or the pool could hand it to a third user.
    t1->Stop();
    t1.reset();
    EXPECT_FALSE(shared->isAvaliable()) << "a stopped tutorial no longer releases what it gave back";
    EXPECT_EQ(t1, nullptr);
    EXPECT_EQ(t2->FingerTransform(), shared);
}

// Each tutorial is destroyed after one step without an explicit Stop, so the destructor alone must
// return the finger. If it failed to, the pool would grow with every iteration instead of staying
// at one.
TEST_F(FingerTest, PooledFingersAreReused) {
    for (int i = 0; i < 100; ++i) {
        auto tap = std::make_shared<Tap>(Vector3{}, false);
        FingerTutorial tutorial(tap);
        tutorial.Play();
        harness().StepFrames(1);
    }
    EXPECT_EQ(FingerManager::Fingers().size(), 1u) << "one finger serves one tutorial at a time";
    EXPECT_EQ(Occupied(), 0);
}

TEST_F(FingerTest, TheHandIsDrawnOverAButtonMidTap) {
    Platform::SetScreenSize(400, 300);
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 400, .height = 300}));
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr) << "the boot's scene has its main camera";
    camera->transform()->SetPosition({0, 0, -10});
    // Taken as half the visible height, 1.5 makes 300 pixels span 3 units, or 100 pixels per unit.
    // The tap at y = -0.2 is then 20 pixels below the centre, matching the button's offset of -20.
    camera->orthographicSize = 1.5f;
    camera->backgroundColor = Color{0.55f, 0.8f, 0.95f, 1};
    Canvas* canvas = Canvas::CreateRoot("Canvas");
    GameObject* button = GameObject::Create("Button");
    // Must come before the cast to RectTransform below, which is valid only once the object has
    // that kind of transform.
    button->EnsureRectTransform();
    button->transform()->SetParent(canvas->transform(), false);
    auto* rect = static_cast<RectTransform*>(button->transform());
    rect->sizeDelta = {180, 70};
    rect->anchoredPosition = {0, -20};
    button->AddComponent<Image>()->color = Color{0.2f, 0.75f, 0.3f, 1};

    auto tap = std::make_shared<Tap>(Vector3{0, -0.2f, 0}, false);
    tap->SetLoops(-1);
    FingerTutorial tutorial(tap);
    tutorial.Play();
    // Just short of the touch at half a clip, with the hand on its way down to the button.
    harness().StepSeconds(FingerUtils::TAP_ANIM_LENGTH * 0.45);
    const auto path = Testing::TempDir() / "finger_over_button.png";
    ASSERT_TRUE(Renderer::Screenshot(path.string()));
    std::printf("screenshot: %s\n", path.string().c_str());
    // Near the fingertip, over the button, the hand's skin colour shows, not the green.
    bool handOverButton = false;
    // The outer condition is needed because the break leaves only the inner loop.
    for (int y = 100; y < 170 && !handOverButton; ++y)
        for (int x = 170; x < 230; ++x) {
            Color c = Renderer::ReadPixel(x, y);
            // Only a hand-like colour passes: the button's red is 0.2 and the background's is
            // 0.55, both below 0.8, and the background's blue of 0.95 is also too high.
            if (c.r > 0.8f && c.g > 0.6f && c.b < 0.5f) {
                handOverButton = true;
                break;
            }
        }
    EXPECT_TRUE(handOverButton) << "a skin-coloured hand over the button at its centre";
}

}  // namespace
