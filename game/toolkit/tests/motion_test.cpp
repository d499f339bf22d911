// Tween presets, show and hide, movers, rotators and the camera switcher, stepped on the
// test clock (0.1 s a frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/virtual_camera.h"
#include "engine/testing/harness.h"
#include "game/toolkit/camera_switcher.h"
#include "game/toolkit/movers.h"
#include "game/toolkit/rotators.h"
#include "game/toolkit/show_object.h"
#include "game/toolkit/tween_presets.h"
#include "game/toolkit/tween_utils.h"

namespace Game {
namespace {

using Engine::GameObject;
using Engine::Vector3;

// The tolerance is 1e-3, wider than the geometry tests use, because these positions are the
// results of eased tweens and trigonometric turns.
void ExpectNear(Vector3 seen, Vector3 expected, const std::string& what) {
    EXPECT_NEAR(seen.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(seen.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(seen.z, expected.z, 1e-3f) << what;
}

// At() is public because the start functions in the destruction test call it through a plain
// Motion reference, and C++ refuses protected access through a base-class reference from a derived
// test.
class Motion : public ::testing::Test {
public:
    GameObject* At(const char* name, Vector3 position) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(position);
        return o;
    }

protected:
    Engine::Testing::Harness harness{0.1};
};

// Each step runs one frame past the tween's length, 0.6 s for 0.5 and 0.4 s for 0.3, so that
// rounding in the clock cannot leave the move a frame short. The hidden point equals the panel's
// start, which makes the round trip visible.
TEST_F(Motion, ShowThenHideReturnsToTheStartPoint) {
    GameObject* panel = At("Panel", {0, -3, 0});
    GameObject* visible = At("Visible", {4, 1, 0});
    GameObject* hidden = At("Hidden", {0, -3, 0});
    auto* show = At("Shower", {})->AddComponent<MoveTransform>();
    show->target = panel->transform();
    show->visiblePoint = visible->transform();
    show->hidenPoint = hidden->transform();
    show->showTime = 0.5f;
    show->hideTime = 0.3f;

    std::vector<std::string> done;
    show->Show([&] { done.push_back("shown"); });
    harness.StepSeconds(0.6);
    ExpectNear(panel->transform()->position(), {4, 1, 0}, "shown at the visible point");
    show->Hide([&] { done.push_back("hidden"); });
    harness.StepSeconds(0.4);
    ExpectNear(panel->transform()->position(), {0, -3, 0}, "hidden back at the start point");
    EXPECT_EQ(done, (std::vector<std::string>{"shown", "hidden"})) << "each completion once, in order";

    // The rectangle form moves anchored positions the same way.
    GameObject* canvas = GameObject::Create("Canvas");
    // The canvas gets its rectangle before the children are created under it. The rectangle form
    // leaves its show and hide times at their defaults, so the 0.6 s steps below rely on those
    // defaults being no longer than that.
    canvas->EnsureRectTransform();
    auto make = [&](const char* name, Engine::Vector2 at) {
        GameObject* o = GameObject::Create(name, canvas->transform());
        Engine::RectTransform* r = o->EnsureRectTransform();
        r->anchoredPosition = at;
        return r;
    };
    Engine::RectTransform* card = make("Card", {0, -200});
    auto* rect = canvas->AddComponent<ShowRectTransform>();
    rect->target = card;
    rect->visiblePoint = make("CardVisible", {0, 40});
    rect->hidenPoint = make("CardHidden", {0, -200});
    rect->Show();
    harness.StepSeconds(0.6);
    EXPECT_NEAR(card->anchoredPosition.y, 40, 1e-3f);
    rect->Hide();
    harness.StepSeconds(0.6);
    EXPECT_NEAR(card->anchoredPosition.y, -200, 1e-3f);
}

// Covers three lifetimes of a move: one that finishes while its Move object exists, one whose
// object is gone before the end, and one that is disposed. The order list is shared by the whole
// test, so a stray completion in any part shows up in the final comparison.
TEST_F(Motion, MoveCompletionChainRunsOnceInOrder) {
    GameObject* car = At("Car", {0, 0, 0});
    GameObject* garage = At("Garage", {5, 0, 0});
    std::vector<std::string> order;
    {
        Move move(0.5f, car->transform(), garage->transform(), Engine::Ease::Linear);
        // The calls are chained on the returned move, and the second adds to the first instead of
        // replacing it.
        move.OnComplete([&] { order.push_back("a"); }).OnComplete([&] { order.push_back("b"); });
        // The garage is moved away after construction. The car must still arrive at (5, 0, 0), so
        // the move keeps the position it read and does not follow the transform.
        garage->transform()->SetPosition({9, 9, 0});
        harness.StepSeconds(0.3);
        EXPECT_TRUE(order.empty()) << "nothing before the end";
        harness.StepSeconds(0.3);
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
        ExpectNear(car->transform()->position(), {5, 0, 0}, "the destination as it was at construction");
        // The tween has already ended by itself, so completing it by hand must leave the list at
        // two entries.
        move.Complete();
        EXPECT_EQ(order.size(), 2u) << "a later completion runs nothing";
    }

    // The move may go out of scope while it runs; Dispose drops the chain.
    {
        // The temporary Move is destroyed at the end of this statement, before any frame has run.
        // The tween and its completion have to live on without it for "c" to appear.
        Move(0.2f, car->transform(), Vector3{0, 0, 0}, Engine::Ease::Linear).OnComplete([&] {
            order.push_back("c");
        });
    }
    Move disposed(0.2f, car->transform(), Vector3{1, 0, 0}, Engine::Ease::Linear);
    disposed.OnComplete([&] { order.push_back("d"); });
    // Disposing happens before the first step, so "d" would show up within the 0.5 s below if the
    // chain survived.
    disposed.Dispose();
    harness.StepSeconds(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}))
        << "a scope-less move completes, a disposed one not";
}

// Each case starts a tween on fresh objects and returns the one to destroy, which may be the moved
// object or the component's owner. Objects from earlier cases stay in the scene under repeated
// names, so everything is reached by pointer, not by name.
TEST_F(Motion, DestroyedObjectMidTweenEndsWithoutCompletion) {
    struct Case {
        const char* name;
        // Starts a tween whose completion sets `completed`; returns the object to destroy.
        std::function<GameObject*(Motion&, bool& completed)> start;
    };
    const Case cases[] = {
        {"show: the moved object",
         [](Motion& m, bool& completed) {
             GameObject* panel = m.At("Panel", {});
             auto* show = m.At("Shower", {})->AddComponent<MoveTransform>();
             show->target = panel->transform();
             show->visiblePoint = m.At("Visible", {3, 0, 0})->transform();
             show->Show([&completed] { completed = true; });
             return panel;
         }},
        {"show: the component's own object",
         [](Motion& m, bool& completed) {
             GameObject* panel = m.At("Panel", {});
             // Here the panel being moved survives and the owner of the component is destroyed.
             // The tween therefore has to be tied to the component's object as well as to its
             // target.
             GameObject* owner = m.At("Shower", {});
             auto* show = owner->AddComponent<MoveTransform>();
             show->target = panel->transform();
             show->hidenPoint = m.At("Hidden", {3, 0, 0})->transform();
             show->Hide([&completed] { completed = true; });
             return owner;
         }},
        {"move: the moved object",
         [](Motion& m, bool& completed) {
             GameObject* car = m.At("Car", {});
             Move(0.5f, car->transform(), Vector3{3, 0, 0}, Engine::Ease::Linear).OnComplete([&completed] {
                 completed = true;
             });
             return car;
         }},
        {"thinking cloud: its object while hiding",
         [](Motion& m, bool& completed) {
             GameObject* cloud = m.At("Cloud", {});
             auto* think = cloud->AddComponent<ThinkingCloud>();
             think->root = GameObject::Create("Root", cloud->transform())->transform();
             // Hide() takes no callback in this call, so the flag has no tween to set it. What
             // this case exercises is stepping on after the cloud has gone in the middle of
             // shrinking.
             think->Hide();
             completed = false;
             return cloud;
         }},
    };
    for (const Case& c : cases) {
        bool completed = false;
        GameObject* victim = c.start(*this, completed);
        // The first step leaves the tween under way, and the 1.0 s after the destruction would be
        // long enough for the 0.5 s move to finish. `completed` lives for one round of the loop
        // while the callbacks hold a reference to it, so the waiting must happen inside the round.
        harness.StepSeconds(0.2);
        Engine::Object::Destroy(victim);
        harness.StepSeconds(1.0);
        EXPECT_FALSE(completed) << c.name << ": no completion after the destruction";
    }
}

TEST_F(Motion, KillAndClear) {
    struct Case {
        const char* name;
        bool complete;
        float expectedValue;
        int expectedCompletions;
    };
    // The tween runs linearly from 0 to 10 in one second and is stopped at half time. With
    // completion the value jumps to 10 and the callback runs once; without it the value stays near
    // 5 and the callback never runs.
    const Case cases[] = {{"with completion", true, 10, 1}, {"without completion", false, 5, 0}};
    for (const Case& c : cases) {
        float value = 0;
        int completions = 0;
        Engine::TweenHandle tween = Engine::Tween::Float(0, 10, 1, [&](float v) { value = v; })
                                        .SetEase(Engine::Ease::Linear)
                                        .OnComplete([&] { ++completions; });
        harness.StepSeconds(0.5);
        TweenUtils::KillAndClear(tween, c.complete);
        // The tolerance of 0.11 allows for rounding but is far below the 1.0 that the value gains
        // in one frame, so stopping a frame early or late still fails.
        EXPECT_NEAR(value, c.expectedValue, 0.11f) << c.name;
        EXPECT_EQ(completions, c.expectedCompletions) << c.name;
        EXPECT_EQ(tween, Engine::TweenHandle{}) << c.name << ": the handle is cleared";
        // One more second exceeds what was left of the tween, so a tween that was still alive
        // would change the count here.
        harness.StepSeconds(1.0);
        EXPECT_EQ(completions, c.expectedCompletions) << c.name << ": killed for good";
    }

    int completions = 0;
    Engine::TweenHandle finished =
        Engine::Tween::Float(0, 1, 0.2f, [](float) {}).OnComplete([&] { ++completions; });
    // The copy is taken before the original is cleared, which leaves a handle to a tween that has
    // already ended. Clearing that handle, and one that never held a tween, must both go through
    // quietly.
    Engine::TweenHandle copy = finished;
    harness.StepSeconds(0.5);
    TweenUtils::KillAndClear(finished, true);
    EXPECT_EQ(completions, 1) << "a finished tween does not run its completion again";
    TweenUtils::KillAndClear(copy, false);
    Engine::TweenHandle none;
    TweenUtils::KillAndClear(none, true);
    EXPECT_FALSE(copy.IsActive());
}

TEST_F(Motion, SecondPunchEndsTheFirstAtItsFinalState) {
    GameObject* button = At("Button", {});
    auto* punch = button->AddComponent<DOPunch>();
    punch->settings.punch = {0.5f, 0.5f, 0};
    punch->settings.time = 1;
    punch->Scale();
    // The handle is copied because the second Scale() stores its own tween in the same field,
    // after which the first could no longer be asked about.
    Engine::TweenHandle first = punch->tween;
    harness.StepSeconds(0.15);
    EXPECT_NE(button->transform()->localScale().x, 1.f) << "the punch runs";
    punch->Scale();
    EXPECT_FALSE(first.IsActive()) << "the first punch is gone";
    // Checked before any further frame, so the scale is the one the second punch starts from.
    // Starting from a half-punched scale would let repeated clicks drift the button away from its
    // real size.
    ExpectNear(button->transform()->localScale(), {1, 1, 1}, "ended at its final state before the next");
    EXPECT_TRUE(punch->tween.IsActive());
    punch->KillTween();
    ExpectNear(button->transform()->localScale(), {1, 1, 1}, "killing completes");
}

// The scale is applied to the root child, while activation applies to the cloud object. Show()
// goes to 1 and Show(sprite) to visibleScale, set to 0.8 here to tell the two apart.
TEST_F(Motion, ThinkingCloudGrowsToItsScaleOnlyWithASprite) {
    GameObject* cloud = At("Cloud", {});
    auto* think = cloud->AddComponent<ThinkingCloud>();
    GameObject* root = GameObject::Create("Root", cloud->transform());
    think->root = root->transform();
    think->thinkRenderer = root->AddComponent<Engine::SpriteRenderer>();
    think->showTime = 0.2f;
    think->visibleScale = 0.8f;
    // Deactivated once the fields are set, so that Show() has to switch it on again before the
    // growing can be seen.
    cloud->SetActive(false);
    think->Show();
    EXPECT_TRUE(cloud->activeSelf()) << "showing activates the cloud";
    harness.StepSeconds(0.3);
    EXPECT_NEAR(root->transform()->localScale().x, 1, 1e-4f) << "Show() grows to 1";
    think->Show(Engine::Sprite{});
    harness.StepSeconds(0.3);
    EXPECT_NEAR(root->transform()->localScale().x, 0.8f, 1e-4f) << "Show(sprite) grows to visibleScale";
    think->Hide();
    harness.StepSeconds(0.3);
    EXPECT_NEAR(root->transform()->localScale().x, 0, 1e-4f);
    EXPECT_FALSE(cloud->activeSelf()) << "hidden when shrunk";
}

TEST_F(Motion, RotatorsCompleteTheLastTurnFirst) {
    GameObject* wheel = At("Wheel", {});
    auto* simple = wheel->AddComponent<SimpleRotator>();
    simple->target = wheel->transform();
    simple->settings.Time = 0.5f;
    // The second turn comes at 0.2 s of 0.5. If the first were merely dropped there, the wheel
    // would end short of 180; completing it puts the start of the second at exactly 90.
    simple->Rotate(90);
    harness.StepSeconds(0.2);
    simple->Rotate(90);
    EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 90, 1e-3f) << "the first turn jumps to its end";
    harness.StepSeconds(0.6);
    EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 180, 1e-3f);

    // The hand starts 2 units right of the centre. A quarter turn counterclockwise takes the
    // offset (2, 0) to (0, 2), so it lands at (1, 3) and is itself turned by 90 degrees.
    GameObject* centre = At("Centre", {1, 1, 0});
    GameObject* hand = At("Hand", {3, 1, 0});
    auto* around = hand->AddComponent<RotateAround>();
    around->target = hand->transform();
    around->point = centre->transform();
    around->settings.Time = 0.3f;
    around->Rotate(90);
    harness.StepSeconds(0.4);
    ExpectNear(hand->transform()->localPosition(), {1, 3, 0}, "a quarter turn around the centre");
    EXPECT_NEAR(hand->transform()->localEulerAngles().z, 90, 1e-3f);
    // No frame is stepped between starting the turn back and skipping it, so the position below
    // comes from Skip() alone.
    around->Rotate(-90);
    around->Skip();
    ExpectNear(hand->transform()->localPosition(), {3, 1, 0}, "skip completes both tweens");
}

TEST_F(Motion, ButtonPulsesOnUnscaledTimeWhileEnabled) {
    GameObject* button = At("Button", {});
    auto* pulse = button->AddComponent<ButtonPulsationAnimation>();
    // With the scale at zero, scaled time stands still, so any growth has to come from the
    // unscaled clock.
    Engine::Time::SetTimeScale(0);
    harness.StepSeconds(0.25);
    EXPECT_GT(button->transform()->localScale().x, 1.1f) << "pulses while the game is paused";
    harness.StepSeconds(1.25);
    EXPECT_NEAR(button->transform()->localScale().x, 1, 1e-3f) << "three pulses end at the start scale";
    pulse->SetEnabled(false);
    EXPECT_FALSE(pulse->_animSequence.IsActive()) << "disabling kills the sequence";
    // The time scale is global state. Left at zero it would freeze scaled tweens in code that runs
    // later.
    Engine::Time::SetTimeScale(1);
}

TEST_F(Motion, SpriteColorChangerReachesItsColour) {
    auto* sprite = At("Sprite", {})->AddComponent<Engine::SpriteRenderer>();
    // The changer sits on a separate object and reaches the sprite through its targets list. Time
    // is 0.5 s, and 0.6 s is stepped to cover the end.
    auto* changer = At("Changer", {})->AddComponent<SpriteColorChanger>();
    changer->targets = {sprite};
    changer->color = {1, 0, 0, 1};
    changer->time = 0.5f;
    changer->Change();
    harness.StepSeconds(0.6);
    EXPECT_NEAR(sprite->color.g, 0, 1e-4f);
    EXPECT_NEAR(sprite->color.r, 1, 1e-4f);
}

// Both cameras begin at the default priority of 10. The switcher raises its current camera by one,
// so switching puts the street back to 10 and the roof at 11, and the highest priority is the one
// that goes live.
TEST_F(Motion, CameraSwitchMakesTheTargetLiveAndBlendsToItAtItsTime) {
    GameObject* real = At("Main Camera", {0, 0, -10});
    real->SetTag("MainCamera");
    real->AddComponent<Engine::Camera>();
    auto vcam = [&](const char* name, Vector3 at) {
        auto* v = At(name, at)->AddComponent<Engine::VirtualCamera>();
        v->priority = 10;
        return v;
    };
    Engine::VirtualCamera* street = vcam("Street", {0, 0, 0});
    Engine::VirtualCamera* roof = vcam("Roof", {6, 8, 0});
    auto* switcher = At("Switcher", {})->AddComponent<CameraSwitcher>();
    switcher->defaultPriority = 10;
    switcher->currentCamera = street;
    Engine::CameraBrain::SetDefaultBlend({.time = 1, .curve = Engine::Ease::InOutCubic});
    harness.StepFrames(1);
    EXPECT_EQ(Engine::CameraBrain::Live(), street) << "the switcher's camera is live from its start";
    ExpectNear(real->transform()->position(), {0, 0, -10}, "cut to the first live camera");

    switcher->SwitchCamera(roof);
    // Live() is asked before any frame runs: the choice changes at once, and only the real
    // camera's position takes time to follow.
    EXPECT_EQ(Engine::CameraBrain::Live(), roof);
    EXPECT_EQ(street->priority, 10);
    EXPECT_EQ(roof->priority, 11);
    // The first of the six frames takes the switch, leaving 5 x 0.1 = 0.5 s of a 1 s blend.
    // InOutCubic passes through one half there, so x and y are (3, 4), while z keeps the real
    // camera's -10.
    harness.StepFrames(6);  // the switch frame, then half the blend
    ExpectNear(real->transform()->position(), {3, 4, -10}, "halfway at half the time (a symmetric curve)");
    harness.StepFrames(5);
    ExpectNear(real->transform()->position(), {6, 8, -10}, "at the target at the blend's time");
}

}  // namespace
}  // namespace Game
