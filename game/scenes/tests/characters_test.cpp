// Non-player characters on the framework's test boot: the base animations' state names, the
// delayed animation start on scaled time (seeded draws within [0, delay]; a second call
// cancels the first), "Animation not find" for PICKED, the collider added at creation, the
// name flipping, taps, moves, turning round and speaking.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "framework/testing/test_boot.h"
#include "game/scenes/characters.h"

namespace Game {
namespace {

// Tests the character controller and the base animation names, mostly inside a booted engine that
// advances by fixed steps. The fixture builds a kid with a two-layer animator whose states come
// from this helper; its tests call the controller, step the harness and then read the animator or
// the transform. Time only moves when a test steps it, so each check depends on the frames stepped
// before it. Where the drawn delay matters, the random generator is seeded first.
Engine::AnimatorState State(const std::string& name, float length) {
    Engine::AnimatorState s;
    s.name = name;
    s.length = length;
    return s;
}

class CharacterTest : public ::testing::Test {
protected:
    static Kormo::Testing::TestBootDef Boot() {
        Kormo::Testing::TestBootDef def;
        def.buildList = {{"InitScene", ""}};
        def.afterFirstScene = false;
        // One frame is 0.01 s, which sets the resolution of the timing checks; SecondsUntil counts
        // in the same unit.
        def.step = 0.01;
        return def;
    }
    // A character with a state machine: idle, the hand up, joy and the talk states on layer 1.
    BaseCharacterController* Character(const std::string& name = "Kid") {
        Engine::GameObject* o = Engine::GameObject::Create(name);
        // The object stays inactive until its parts are in place, so the controller comes up with
        // the animator and its layers already filled in.
        o->SetActive(false);
        auto* animator = o->AddComponent<Engine::Animator>();
        Engine::AnimatorLayer base;
        base.name = "Base";
        // The lengths matter to the tests: the 0.8 of HandUp is the value PlayAnimation has to
        // return. There is no idle_sad state, and the check for a missing state relies on that.
        base.states = {State("idle", 1), State("HandUp", 0.8f), State("joy_2_footOUT_zor", 1.6f)};
        Engine::AnimatorLayer mouth;
        mouth.name = "Mouth";
        mouth.defaultState = "default";
        mouth.states = {State("default", 1), State("only_mount_talk", 0.3f)};
        animator->layers = {base, mouth};
        auto* character = o->AddComponent<BaseCharacterController>();
        o->SetActive(true);
        return character;
    }
    Engine::Testing::Harness& harness() { return boot.harness(); }
    // Steps until the state machine is in `state` on layer 0; the seconds it took, or -1.
    double SecondsUntil(BaseCharacterController* c, const std::string& state, double limit = 1) {
        // The state is read before each step, so 0 means it was already there. `t` grows by one
        // frame length per pass; if the boot's step changed alone, the returned seconds would be
        // wrong.
        for (double t = 0; t <= limit; t += 0.01) {
            if (c->_animator->IsInState(state)) return t;
            harness().StepFrames(1);
        }
        // Callers expect a result of at least 0, so running out of time fails their check.
        return -1;
    }

    Kormo::Testing::TestBoot boot{Boot()};
};

TEST(BaseAnimationsData, StateNamesAndPickedWithoutOne) {
    struct Case {
        BaseAnimations animation;
        const char* state;
    };
    const Case cases[] = {{BaseAnimations::IDLE, "idle"},    {BaseAnimations::IDLE_SIT, "idle_sit"},
                          {BaseAnimations::MOVE, "move"},    {BaseAnimations::RISE_HAND, "HandUp"},
                          {BaseAnimations::SAD, "idle_sad"}, {BaseAnimations::HAPPY, "joy_2_footOUT_zor"}};
    for (const Case& c : cases) EXPECT_EQ(BaseAnimationsData::GetName(c.animation), c.state);
    // Catches a state added to the table without a case above.
    EXPECT_EQ(BaseAnimationsData::Animations().size(), 6u);
    // The message is compared as well as the throw, which EXPECT_THROW would not allow.
    // ADD_FAILURE records the miss if the call returns normally.
    try {
        BaseAnimationsData::GetName(BaseAnimations::PICKED);
        ADD_FAILURE() << "PICKED has no state";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Animation not find");
    }
}

TEST_F(CharacterTest, CreationFindsItsPartsAddsABoxColliderAndStartsIdleOnTheNextUpdate) {
    BaseCharacterController* c = Character();
    EXPECT_TRUE(c->isStandardAnimExists());
    EXPECT_FALSE(c->isSkeletonAnimExists());
    ASSERT_NE(c->_collider.Get(), nullptr);
    EXPECT_NE(dynamic_cast<Engine::BoxCollider2D*>(c->_collider.Get()), nullptr) << "added when none existed";
    EXPECT_EQ(c->attachName, "Body");
    harness().StepFrames(2);
    EXPECT_TRUE(c->_animator->IsInState("idle"));

    // The second object has a collider of its own and no animator, which covers the opposite
    // outcome of both look-ups.
    Engine::GameObject* o = Engine::GameObject::Create("WithCircle");
    o->SetActive(false);
    auto* circle = o->AddComponent<Engine::CircleCollider2D>();
    auto* plain = o->AddComponent<BaseCharacterController>();
    o->SetActive(true);
    EXPECT_EQ(plain->_collider.Get(), circle) << "its own collider is kept";
    EXPECT_EQ(o->GetComponents<Engine::Collider2D>().size(), 1u);
    EXPECT_FALSE(plain->isStandardAnimExists());
    // Nothing is checked afterwards: the point is that a character without an animator gets
    // through its updates.
    harness().StepFrames(2);
}

TEST_F(CharacterTest, PlayAnimationStartsWithinTheDelayAndReturnsTheClipLengthAtOnce) {
    BaseCharacterController* c = Character();
    harness().StepFrames(2);
    // Waits are sorted into tenths of a second, so draws from [0, 0.5] land in buckets 0 to 5.
    // More than two different buckets over eight seeds shows that the delay varies.
    std::set<int> tenths;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        // Seeded ahead of both calls of the round, so any draw they make repeats from run to run.
        Engine::Random::InitState(seed);
        c->PlayAnimation(BaseAnimations::IDLE);
        // The kid must be back in idle before each round, or HandUp left from the round before
        // would be found at once and count as a wait of 0.
        harness().StepFrames(2);
        ASSERT_TRUE(c->_animator->IsInState("idle"));
        EXPECT_FLOAT_EQ(c->PlayAnimation(BaseAnimations::RISE_HAND, 0.5f), 0.8f) << "the state's clip length";
        EXPECT_FALSE(c->_animator->IsInState("HandUp")) << "not before the next tween update";
        const double waited = SecondsUntil(c, "HandUp");
        EXPECT_GE(waited, 0) << "seed " << seed;
        // The extra 0.02 is two frames, because a start is only seen on a frame and not at the
        // drawn moment.
        EXPECT_LE(waited, 0.5 + 0.02) << "seed " << seed;
        tenths.insert(static_cast<int>(waited * 10));
    }
    EXPECT_GT(tenths.size(), 2u) << "the delay is drawn, not fixed";
    EXPECT_FLOAT_EQ(c->PlayAnimation(BaseAnimations::SAD), 0.5f) << "a state the machine lacks counts 0.5 s";
}

TEST_F(CharacterTest, ASecondCallCancelsTheFirstAndPickedFailsBeforeCancellingAnything) {
    BaseCharacterController* c = Character();
    harness().StepFrames(2);
    c->PlayAnimation(BaseAnimations::RISE_HAND, 0.5f);
    c->PlayAnimation(BaseAnimations::HAPPY);
    bool raised = false;
    // 80 frames are 0.8 s, longer than the 0.5 s maximum delay, so a start that was still pending
    // would happen inside the loop. `raised` remembers even a short visit to the state.
    for (int i = 0; i < 80; ++i) {
        harness().StepFrames(1);
        raised = raised || c->_animator->IsInState("HandUp");
    }
    EXPECT_FALSE(raised) << "the first start was cancelled";
    EXPECT_TRUE(c->_animator->IsInState("joy_2_footOUT_zor"));

    Engine::Random::InitState(11);
    c->PlayAnimation(BaseAnimations::RISE_HAND, 0.3f);
    // The look-up of PICKED throws before the pending start is touched, so the hand still goes up
    // within 0.3 s, well inside the one-second limit of the next line.
    EXPECT_THROW(c->PlayAnimation(BaseAnimations::PICKED, 0.1f), std::out_of_range);
    EXPECT_GE(SecondsUntil(c, "HandUp"), 0) << "the failing call left the pending start alone";
}

TEST_F(CharacterTest, DelayedStartsStandStillWhileTheGameIsPaused) {
    BaseCharacterController* c = Character();
    harness().StepFrames(2);
    Engine::Random::InitState(5);
    Engine::Time::SetTimeScale(0);
    c->PlayAnimation(BaseAnimations::RISE_HAND, 0.5f);
    // One second is twice the longest delay, so a start counted in unscaled time would have shown
    // by now.
    harness().StepSeconds(1);
    EXPECT_FALSE(c->_animator->IsInState("HandUp")) << "scaled time";
    Engine::Time::SetTimeScale(1);
    // The whole delay may still lie ahead, so the limit is the 0.5 s maximum plus a margin.
    EXPECT_GE(SecondsUntil(c, "HandUp", 0.6), 0);
}

TEST_F(CharacterTest, AttachNameFlipsOnEveryReadAndATapRaisesOnClick) {
    BaseCharacterController* c = Character();
    // Reading the name changes it: the value starts as "Body", and a read swaps it first and then
    // returns the new one. One extra read would shift the results that follow.
    EXPECT_EQ(c->AttachName(), "Pacient");
    EXPECT_EQ(c->AttachName(), "Body");
    EXPECT_EQ(c->AttachName(), "Pacient");

    int clicks = 0;
    ICharacterController* seen = nullptr;
    c->AddOnClick([&](ICharacterController& who) {
        ++clicks;
        seen = &who;
    });
    c->ClickSimulate();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen, static_cast<ICharacterController*>(c));
    // A tap through the harness needs a tagged camera looking at the kid and an event system,
    // neither of which ClickSimulate needs.
    Engine::GameObject* camera = Engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform()->SetPosition({0, 0, -10});
    camera->AddComponent<Engine::Camera>();
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    harness().StepFrames(2);
    ASSERT_TRUE(harness().Tap("Kid")) << harness().LogText();
    EXPECT_EQ(clicks, 2) << "a press on the collider";
}

TEST_F(CharacterTest, MoveRotateAndSpeak) {
    BaseCharacterController* c = Character();
    harness().StepFrames(2);
    c->MoveTo({4, 2, 0}, 1);
    harness().StepSeconds(0.5);
    // Half of the way to x = 4 is 2. The kid covers 0.04 per frame, so the tolerance of 0.1 allows
    // an offset of about two frames.
    EXPECT_NEAR(c->transform()->position().x, 2.f, 0.1f) << "linear";
    harness().StepSeconds(0.6);
    EXPECT_NEAR(c->transform()->position().x, 4.f, 1e-4f);

    c->Rotate();
    c->Rotate();
    // Two half turns read back as 360 and not as 0, so the angle is not wrapped.
    EXPECT_FLOAT_EQ(c->transform()->localEulerAngles().y, 360.f);

    c->Speak("No Such Voice");
    EXPECT_EQ(c->_animator->CurrentStateName(1), "only_mount_talk");
    // 0.05 s is still within the 0.1 s that a missing clip counts for; the next step brings the
    // total to 0.15 s, and the mouth goes back to its default state.
    harness().StepSeconds(0.05);
    EXPECT_EQ(c->_animator->CurrentStateName(1), "only_mount_talk");
    harness().StepSeconds(0.1);
    EXPECT_EQ(c->_animator->CurrentStateName(1), "default") << "a missing clip's empty handle has 0.1 s left";
}

}  // namespace
}  // namespace Game
