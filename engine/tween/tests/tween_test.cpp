// Tweeners on the test clock: timing, eases, loops, callbacks, controls, time scale, pausing
// and what happens when targets die or callbacks create and kill tweens.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Frames of 0.1 s keep the expected values round.
class TweenTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the GameObject below is created and destroyed
    // after the other members.
    Testing::Harness harness{0.1};
    Transform* transform = GameObject::Create("Mover")->transform();
    float value = 0;
    std::vector<std::string> events;

    // Animates the plain float in the fixture, with no target object behind it. The getter lets
    // the start value be read when the tween begins and not when it is made. The ease is set to
    // linear because the default is a curve, and so 10 units over 1 s make one unit a frame.
    TweenHandle ValueTween(float end, float duration) {
        return Tween::To([this] { return value; }, [this](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear);
    }
    // The closure owns a copy of the name and reaches the log through the fixture, so the order of
    // the log is the order of the calls.
    std::function<void()> Record(std::string name) {
        return [this, name] { events.push_back(name); };
    }
};

TEST_F(TweenTest, MoveReachesItsEndOnTheLastFrameAndThenIsInactive) {
    auto tween = Tween::Move(transform, {10, 0, 0}, 1.f).SetEase(Ease::Linear);
    harness.StepFrames(5);
    EXPECT_NEAR(transform->position().x, 5.f, 1e-4f) << "half way after half the time";
    EXPECT_TRUE(tween.IsPlaying());
    EXPECT_NEAR(tween.Elapsed(), 0.5f, 1e-4f);
    harness.StepFrames(5);
    EXPECT_EQ(transform->position(), (Vector3{10, 0, 0})) << "exactly the end value at the end";
    EXPECT_FALSE(tween.IsActive()) << "a completed tween kills itself";
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCanBeChanged) {
    // OutQuad at 0.5 is 1 - 0.5² = 0.75. This tween is still running when the second one starts,
    // and both write to the same float. On frame 10 it writes 1 and the newer tween then writes
    // 0.5, so the check below also relies on tweens updating in the order they were made.
    Tween::Float(0, 1, 1, [this](float v) { value = v; });
    harness.StepFrames(5);
    EXPECT_NEAR(value, 0.75f, 1e-4f) << "OutQuad at t=0.5";
    Tween::SetDefaultEase(Ease::Linear);
    Tween::Float(0, 1, 1, [this](float v) { value = v; });
    harness.StepFrames(5);
    EXPECT_NEAR(value, 0.5f, 1e-4f) << "the new default applies to tweens made after the change";
}

struct LoopCase {
    const char* name;
    LoopType type;
    // For 10 units over 1 s, sampled at 1.5 s. Restart is at 5 going up and Yoyo at 5 coming down,
    // so this moment does not tell them apart. Incremental starts its second loop from 10 and
    // shows 15.
    float atHalfOfSecondLoop;
    float atEnd;
};

// Combines the shared fixture with the parameter interface. TestWithParam would bring in a second
// Test base next to the one TweenTest already has.
class TweenLoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, EveryLoopCompletesAStepBeforeTheTweenCompletes) {
    const LoopCase& c = GetParam();
    ValueTween(10, 1).SetLoops(3, c.type).OnStepComplete(Record("step")).OnComplete(Record("complete"));
    harness.StepFrames(15);
    EXPECT_NEAR(value, c.atHalfOfSecondLoop, 1e-3f) << c.name << " half way through the second loop";
    EXPECT_EQ(events, (std::vector<std::string>{"step"}));
    // The third loop of a yoyo runs forwards again and so ends at 10, while Incremental has added
    // 10 three times.
    harness.StepFrames(15);
    EXPECT_NEAR(value, c.atEnd, 1e-3f) << c.name << " at the end of the third loop";
    EXPECT_EQ(events, (std::vector<std::string>{"step", "step", "step", "complete"}))
        << "OnStepComplete on every loop, the last included, then OnComplete";
}

INSTANTIATE_TEST_SUITE_P(Types, TweenLoopTest,
                         ::testing::Values(LoopCase{"Restart", LoopType::Restart, 5, 10},
                                           LoopCase{"Yoyo", LoopType::Yoyo, 5, 10},
                                           LoopCase{"Incremental", LoopType::Incremental, 15, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, YoyoPlaysEveryOtherLoopBackwards) {
    ValueTween(10, 1).SetLoops(2, LoopType::Yoyo);
    // 1.3 s is 0.3 s into the second loop, which runs from 10 down to 0, so the value is 10 - 3 =
    // 7.
    harness.StepFrames(13);
    EXPECT_NEAR(value, 7, 1e-3f) << "0.3 s into the backward loop";
    harness.StepFrames(7);
    EXPECT_NEAR(value, 0, 1e-3f) << "a yoyo of two loops ends where it started";
}

TEST_F(TweenTest, KillWithCompletionOnAFiniteTweenRunsOnComplete) {
    auto tween = ValueTween(10, 1).SetLoops(2).OnStepComplete(Record("step")).OnComplete(Record("complete"));
    tween.OnKill(Record("kill"));
    harness.StepFrames(3);
    // Only 0.3 s of the first loop has been played. Completing runs the step callback for both
    // loops that were left to finish, then OnComplete, and OnKill comes last.
    tween.Kill(true);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"step", "step", "complete", "kill"}));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, KillWithCompletionOnAnEndlessTweenGoesToTheEndWithoutOnComplete) {
    auto tween = ValueTween(10, 1).SetLoops(-1).OnComplete(Record("complete")).OnKill(Record("kill"));
    // Two whole loops and 0.3 s of the third leave the value at 3.
    harness.StepFrames(23);
    EXPECT_NEAR(value, 3, 1e-3f);
    tween.Kill(true);
    EXPECT_EQ(value, 10) << "an endless tween killed with completion shows its end value";
    EXPECT_EQ(events, (std::vector<std::string>{"kill"})) << "but never completes";
}

TEST_F(TweenTest, KillWithoutCompletionLeavesTheValue) {
    auto tween = ValueTween(10, 1).OnComplete(Record("complete"));
    harness.StepFrames(4);
    tween.Kill();
    // The extra frames would carry a live tween past its end, so an unchanged value shows that it
    // has stopped.
    harness.StepFrames(10);
    EXPECT_NEAR(value, 4, 1e-3f);
    EXPECT_TRUE(events.empty());
}

TEST_F(TweenTest, OnStartFiresAfterTheDelayAndTheStartValueIsReadThen) {
    ValueTween(10, 1).SetDelay(0.5f).OnStart(Record("start"));
    harness.StepFrames(4);
    EXPECT_TRUE(events.empty()) << "no OnStart during the delay";
    // Changed while the delay still runs, to tell a start value read at creation (0) from one read
    // when the delay ends (4). Five frames into the move, the second gives 4 + 0.5 · 6 = 7.
    value = 4;
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    harness.StepFrames(5);
    EXPECT_NEAR(value, 7, 1e-3f) << "from the value at the end of the delay (4) half way to 10";
}

TEST_F(TweenTest, FromJumpsToTheGivenValueAndReturnsToTheCurrentOne) {
    transform->SetPosition({1, 0, 0});
    // From swaps the ends: 5 becomes the start and the current x of 1 the destination. Half way is
    // therefore 3, and the position has to be set before the tween is made.
    Tween::Move(transform, {5, 0, 0}, 1).SetEase(Ease::Linear).From();
    EXPECT_EQ(transform->position().x, 5) << "From sets the start value at once";
    harness.StepFrames(5);
    EXPECT_NEAR(transform->position().x, 3, 1e-4f);
    harness.StepFrames(5);
    EXPECT_EQ(transform->position().x, 1);
}

TEST_F(TweenTest, RelativeSpeedBasedAndSnappingOptions) {
    transform->SetPosition({2, 0, 0});
    auto relative = Tween::MoveX(transform, 3, 1).SetEase(Ease::Linear).SetRelative();
    harness.StepFrames(10);
    EXPECT_NEAR(transform->position().x, 5, 1e-4f) << "relative: start + 3";
    EXPECT_FALSE(relative.IsActive());

    // With SetSpeedBased the last argument is a speed, not a duration. x is now 5, so there are 10
    // units to cover and the tween lasts 2 s. The duration depends on the start value, so it is
    // checked after the first frame.
    auto speed = Tween::MoveX(transform, 15, 5).SetEase(Ease::Linear).SetSpeedBased();
    harness.StepFrames(1);
    EXPECT_NEAR(speed.Duration(), 2, 1e-4f) << "10 units at 5 units a second";
    harness.StepFrames(19);
    EXPECT_NEAR(transform->position().x, 15, 1e-4f);

    // The unsnapped values at 0.3 and 0.4 s could be off by a float rounding error. Snapping
    // removes it, which is why these checks compare exactly.
    ValueTween(10, 1).SetSnapping();
    harness.StepFrames(3);
    EXPECT_EQ(value, 3);
    harness.StepFrames(1);
    EXPECT_EQ(value, 4) << "snapped to whole numbers";
}

TEST_F(TweenTest, ZeroDelayCallFiresOnTheNextUpdateAndEqualDueTimesKeepTheirOrder) {
    Tween::DelayedCall(0, Record("first"));
    Tween::DelayedCall(0.2f, Record("late"));
    // Made after the call due at 0.2 s, yet it fires before it: the due time decides first, and
    // the order of creation settles ties.
    Tween::DelayedCall(0, Record("second"));
    EXPECT_TRUE(events.empty()) << "not at once";
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(TweenTest, ADelayedCallMadeDuringAnUpdateWaitsForTheNextUpdate) {
    // OnStart runs inside the first update. If a call made there with no delay could fire in the
    // same update, a callback that keeps scheduling itself would never let that update end.
    ValueTween(1, 1).OnStart([this] { Tween::DelayedCall(0, Record("made in OnStart")); });
    harness.StepFrames(1);
    EXPECT_TRUE(events.empty());
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"made in OnStart"}));
}

TEST_F(TweenTest, UnscaledTweensMoveAtTimeScaleZeroWhileScaledOnesStandStill) {
    float scaled = 0, unscaled = 0;
    Tween::Float(0, 1, 1, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
    Tween::Float(0, 1, 1, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUpdate(true);
    // The third argument selects unscaled time, as SetUpdate(true) does for the tween above.
    Tween::DelayedCall(0.3f, Record("real time"), true);
    Tween::DelayedCall(0.3f, Record("game time"));
    // The scale is changed after the tweens were made, so they have to follow it as they run and
    // not fix it at creation.
    Time::SetTimeScale(0);
    harness.StepFrames(5);
    EXPECT_EQ(scaled, 0);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    EXPECT_EQ(events, (std::vector<std::string>{"real time"}));
    Time::SetTimeScale(0.5f);
    // Two frames of 0.1 s at half speed add 0.1 s of game time. The scaled delayed call needs 0.3
    // s and so stays pending.
    harness.StepFrames(2);
    EXPECT_NEAR(scaled, 0.1f, 1e-4f) << "half speed";
}

TEST_F(TweenTest, PauseAllReturnsThePlayingTweensAndPlayResumesOnlyThose) {
    float a = 0, b = 0, c = 0;
    auto tweenA = Tween::Float(0, 1, 1, [&](float v) { a = v; }).SetEase(Ease::Linear);
    auto tweenB = Tween::Float(0, 1, 1, [&](float v) { b = v; }).SetEase(Ease::Linear);
    auto pausedBefore = Tween::Float(0, 1, 1, [&](float v) { c = v; });
    // Paused before its first frame, so its setter has not run and c keeps its initial 0.
    pausedBefore.Pause();
    harness.StepFrames(2);

    // The returned list lets a pause menu resume just what it stopped. Its handles come back in
    // the order the tweens were made, and the comparison depends on that.
    const std::vector<TweenHandle> paused = Tween::PauseAll();
    EXPECT_EQ(paused, (std::vector<TweenHandle>{tweenA, tweenB})) << "only the tweens that were playing";
    // Counts every paused tween, including the one paused by hand earlier.
    EXPECT_EQ(Tween::PausedTweens().size(), 3u);
    tweenB.Kill();
    harness.StepFrames(2);
    // The killed tween's slot is recycled by now; its old handle must not reach the new tween.
    auto newcomer = Tween::Float(0, 1, 1, [](float) {});
    newcomer.Pause();

    Tween::Play(paused);
    // Two frames before the pause and three after it make 0.5 s; the two frames in between do not
    // count.
    harness.StepFrames(3);
    EXPECT_NEAR(a, 0.5f, 1e-4f) << "resumed where it was paused";
    EXPECT_EQ(c, 0) << "a tween paused before the pause stays paused";
    EXPECT_FALSE(newcomer.IsPlaying()) << "a stale handle in the list plays nothing";
    EXPECT_FALSE(tweenB.IsActive());
}

TEST_F(TweenTest, ControlsByIdAndByTarget) {
    auto first = Tween::MoveX(transform, 10, 1).SetId(7);
    auto second = Tween::ScaleX(transform, 2, 1).SetId("grow");
    auto other = ValueTween(1, 1).SetId(8);
    // MoveX and ScaleX both have the transform as their target. The value tween works through two
    // functions and is not counted.
    EXPECT_EQ(Tween::ByTarget(transform).Count(), 2);
    Tween::ById(7).Pause();
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    // Completing jumps to the end value at once, without a frame in between, and ends the tween.
    Tween::ById("grow").Complete();
    EXPECT_EQ(transform->localScale().x, 2);
    EXPECT_FALSE(second.IsActive());
    // The first tween is still paused here, so the kill has to reach paused tweens too.
    Tween::ByTarget(transform).Kill();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(other.IsActive()) << "other ids and targets are left alone";
}

TEST_F(TweenTest, RestartAndRewind) {
    auto tween = ValueTween(10, 1).SetAutoKill(false).OnStart(Record("start"));
    harness.StepFrames(10);
    EXPECT_TRUE(tween.IsActive()) << "kept after completion when auto-kill is off";
    EXPECT_FALSE(tween.IsPlaying());
    // The float stands at 10 after completion, yet three frames later it is 3. The restart goes
    // back to the start value of 0 from the first run and does not read the current one.
    tween.Restart();
    harness.StepFrames(3);
    EXPECT_NEAR(value, 3, 1e-3f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "start"})) << "a restart starts again";
    // Unlike Restart, this writes the start value immediately and waits for Play.
    tween.Rewind();
    EXPECT_EQ(value, 0) << "rewind shows the start value";
    harness.StepFrames(3);
    EXPECT_EQ(value, 0) << "and leaves the tween paused";
    tween.Play();
    harness.StepFrames(2);
    EXPECT_NEAR(value, 2, 1e-3f);
}

TEST_F(TweenTest, AZeroDurationTweenAdvancesOneLoopPerUpdate) {
    int steps = 0;
    // With no duration, time cannot decide how many loops have passed. One loop per update keeps
    // each step visible and lets an update end even if the tween loops for ever.
    auto tween = ValueTween(10, 0).SetLoops(3).OnStepComplete([&] { ++steps; });
    harness.StepFrames(1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(value, 10);
    harness.StepFrames(1);
    EXPECT_EQ(steps, 2);
    harness.StepFrames(1);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweenWithNoCallback) {
    auto tween = Tween::Move(transform, {10, 0, 0}, 1)
                     .OnUpdate(Record("update"))
                     .OnComplete(Record("complete"))
                     .OnKill(Record("kill"));
    harness.StepFrames(2);
    // The two frames before have logged updates. Clearing them means that anything found later was
    // called after Destroy.
    events.clear();
    Object::Destroy(transform->gameObject());
    harness.StepFrames(2);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(events.empty()) << "no callback may run for a dead target";
    // Asks for completion, which would run OnComplete on a live tween, so an empty log shows that
    // the stale handle does nothing.
    tween.Kill(true);
    EXPECT_TRUE(events.empty()) << "a dead handle is safe to kill again";
}

TEST_F(TweenTest, APausedTweenOfADestroyedTargetLeavesThePausedList) {
    auto tween = Tween::Move(transform, {10, 0, 0}, 1);
    tween.Pause();
    Object::Destroy(transform->gameObject());
    // A paused tween is not advanced, yet one frame after its target is destroyed it has to be
    // gone from the list.
    harness.StepFrames(1);
    EXPECT_TRUE(Tween::PausedTweens().empty());
    tween.Play();
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ALinkedOwnerEndsTheTweenWhenDestroyed) {
    auto* owner = GameObject::Create("Owner");
    // The value tween has no target object, so the link is its one tie to the owner. The twelve
    // frames below exceed its 1 s, so without the link it would finish and log "complete".
    auto tween = ValueTween(10, 1).SetLink(owner).OnComplete(Record("complete"));
    Object::Destroy(owner);
    harness.StepFrames(12);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(TweenTest, AnOwnersDestructionDropsItsTweensAndDelayedCallsUnrun) {
    // The lambdas capture nothing and so convert to plain function pointers. Both ways of
    // destroying an owner must give the same result.
    const std::pair<const char*, void (*)(GameObject*)> ways[] = {
        {"destroyed at the end of the frame", [](GameObject* o) { Object::Destroy(o); }},
        {"destroyed at once", [](GameObject* o) { Object::DestroyImmediate(o); }},
    };
    for (const auto& [name, destroy] : ways) {
        SCOPED_TRACE(name);
        events.clear();
        auto* owner = GameObject::Create("Owner");
        // The owner is the last argument. OnKill is recorded too, so the check on the log also
        // shows that losing the owner does not count as a kill that calls back.
        auto call = Tween::DelayedCall(0.5f, Record("owned call"), false, owner).OnKill(Record("kill"));
        auto linked = ValueTween(10, 1).SetLink(owner).OnComplete(Record("complete"));
        Tween::DelayedCall(0.5f, Record("free call"));
        harness.StepFrames(1);
        destroy(owner);
        // Eleven frames in all pass both the 0.5 s of the calls and the 1 s of the linked tween,
        // so whatever survived would have fired.
        harness.StepFrames(10);
        EXPECT_FALSE(call.IsActive());
        EXPECT_FALSE(linked.IsActive());
        EXPECT_EQ(events, std::vector<std::string>{"free call"}) << "only the call nobody owned runs";
    }
}

// Tweens an owner starts while it goes (from its OnDestroy) or that are given an owner already
// on its way out die unrun: the owner's one notification has already passed.
struct StartsATweenWhenDestroyed : Component {
    std::vector<std::string>* events = nullptr;
    // The callback holds a pointer to a component that is being destroyed. Running it 0.1 s later
    // would touch freed memory, so the call has to be dropped although it was made after
    // destruction began.
    void OnDestroy() override {
        Tween::DelayedCall(
            0.1f, [this] { events->push_back("from OnDestroy"); }, false, gameObject());
    }
};

TEST_F(TweenTest, ATweenForAnOwnerOnItsWayOutDiesUnrun) {
    auto* owner = GameObject::Create("Owner");
    owner->AddComponent<StartsATweenWhenDestroyed>()->events = &events;
    Object::Destroy(owner);
    // Destroy works at the end of the frame, so the pointer is still valid here. The tween has to
    // notice that the owner is already marked and end at once.
    auto late = ValueTween(10, 1).SetLink(owner).OnUpdate(Record("late update"));
    EXPECT_FALSE(late.IsActive()) << "linked to an owner that is already going";
    harness.StepFrames(5);
    EXPECT_TRUE(events.empty()) << "no tween of a destroyed owner runs, whenever it was made";
    // Covers both tweens: the late one above and the one started from OnDestroy.
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenFinishedBeforeItsOwnerGoesLeavesNothingBehind) {
    auto* owner = GameObject::Create("Owner");
    for (int i = 0; i < 3; ++i) Tween::DelayedCall(0.1f, Record("call"), false, owner);
    harness.StepFrames(3);
    ASSERT_EQ(events.size(), 3u);
    // The recycled records now belong to new tweens; the old owner's end must not reach them.
    auto fresh = ValueTween(10, 1);
    // If the owner still listed the records of its finished calls, destroying it now would end the
    // unrelated tween that took one of them over.
    Object::DestroyImmediate(owner);
    harness.StepFrames(2);
    EXPECT_TRUE(fresh.IsActive()) << "a record reused after its owned tween ended is not the owner's";
}

TEST_F(TweenTest, ACallbackThatKillsItsOwnTween) {
    // Declared before the assignment because the callback captures it by reference. It has its
    // value by the time the callback first runs, on a later frame.
    TweenHandle tween;
    tween = ValueTween(10, 1)
                .OnUpdate([&] {
                    // True from the third frame on, with seven more frames to follow. OnUpdate
                    // kills the tween while that tween's own update is still running, so the
                    // update must not go on to use it.
                    if (value >= 3) tween.Kill();
                })
                .OnComplete(Record("complete"))
                .OnKill(Record("kill"));
    harness.StepFrames(10);
    EXPECT_NEAR(value, 3, 1e-3f) << "no update after the kill";
    EXPECT_EQ(events, (std::vector<std::string>{"kill"}));

    TweenHandle looping;
    // The first loop ends on frame 5, and the kill asks for completion from inside the step
    // callback. This has to end the tween and not start another round of step callbacks.
    looping = ValueTween(10, 0.5f).SetLoops(-1).OnStepComplete([&] { looping.Kill(true); });
    harness.StepFrames(8);
    EXPECT_FALSE(looping.IsActive()) << "killed from its own OnStepComplete";
}

TEST_F(TweenTest, ACallbackThatCreatesNewTweens) {
    std::vector<TweenHandle> made;
    ValueTween(10, 0.2f).OnComplete([&] {
        // Enough to grow the pool while the update runs.
        for (int i = 0; i < 200; ++i) made.push_back(Tween::MoveX(transform, 4, 0.5f).SetEase(Ease::Linear));
    });
    harness.StepFrames(2);
    // Stops the test here if the callback did not run, because back() on an empty vector is
    // undefined.
    ASSERT_EQ(made.size(), 200u);
    EXPECT_EQ(transform->position().x, 0) << "a tween made during an update starts on the next one";
    // The new tweens last 0.5 s. They reach 4 after exactly five frames if the update that made
    // them did not count as their first.
    harness.StepFrames(5);
    EXPECT_NEAR(transform->position().x, 4, 1e-4f);
    EXPECT_FALSE(made.back().IsActive());
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedWithTheTweenIdAndOthersGoOn) {
    // It throws on frame 2, half way through the other tween. That one can reach 1 on frame 4 only
    // if the exception does not break off the updates.
    ValueTween(10, 0.2f).SetId("broken").OnComplete([] { throw std::runtime_error("boom"); });
    float other = 0;
    Tween::Float(0, 1, 0.4f, [&](float v) { other = v; });
    harness.StepFrames(4);
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "'broken'")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains("boom"));
    EXPECT_EQ(other, 1);
}

TEST_F(TweenTest, HandlesOfFinishedTweensAreSafeAndNeverReachANewTween) {
    auto old = ValueTween(1, 0.1f);
    harness.StepFrames(2);
    ASSERT_FALSE(old.IsActive());
    // Made after the old tween has ended, so it may occupy the same record. The stale handle must
    // still not match it.
    auto fresh = ValueTween(5, 1);
    old.Kill();
    old.Pause();
    old.SetLoops(4).OnComplete(Record("wrong"));
    EXPECT_TRUE(fresh.IsPlaying()) << "a stale handle controls nothing";
    EXPECT_EQ(old.Elapsed(), 0);
    EXPECT_FALSE(TweenHandle{}.IsActive());
    // Ten frames complete the fresh tween. If the stale handle had attached its OnComplete there,
    // "wrong" would now be in the log.
    harness.StepFrames(10);
    EXPECT_TRUE(events.empty());
}

TEST_F(TweenTest, TweensRunAgainAfterTheEngineIsReset) {
    // Has not been stepped, so the value is still 0 when the second tween starts. Five frames then
    // give 5.
    ValueTween(10, 1);
    Testing::ResetEngine();
    EXPECT_EQ(Tween::ActiveCount(), 0) << "a reset clears every tween";
    // The reset also drops the clock set by the harness, so an equal one is installed to keep
    // frames at 0.1 s.
    Runtime::SetClock(std::make_unique<TestClock>(0.1));
    ValueTween(10, 1);
    harness.StepFrames(5);
    EXPECT_NEAR(value, 5, 1e-3f) << "the frame handler is registered again";
}

TEST_F(TweenTest, AStillWindowMayWaitUntilADelayedCallOrATweensDelayEnds) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    harness.StepFrames(1);  // the scene has started: only tweens can be due
    EXPECT_EQ(Runtime::SecondsUntilDue(), kNever) << "nothing is pending";

    auto call = Tween::DelayedCall(0.5f, Record("called"));
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.5, 1e-5) << "a delayed call is due when its delay ends";
    harness.StepFrames(2);
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.3, 1e-5) << "two frames of 0.1 s later";
    // The call has 0.3 s of game time left, and at half speed that takes 0.3 / 0.5 = 0.6 s of real
    // time.
    Time::SetTimeScale(0.5f);
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.6, 1e-5) << "scaled time at half speed takes twice as long";
    // Two calls are pending, due in 0.6 and 0.4 real seconds, and the nearest one is reported.
    auto unscaled = Tween::DelayedCall(0.4f, Record("unscaled"), true);
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.4, 1e-5) << "a call on unscaled time ignores the time scale";
    unscaled.Kill();
    Time::SetTimeScale(0);
    EXPECT_EQ(Runtime::SecondsUntilDue(), kNever) << "a scaled call waits for ever while time stands still";
    Time::SetTimeScale(1);
    call.Pause();
    EXPECT_EQ(Runtime::SecondsUntilDue(), kNever) << "a paused call is not due";
    call.Play();

    // The resumed call still has 0.3 s left, so the end of this delay at 0.2 s comes first.
    auto delayed = ValueTween(1, 1).SetDelay(0.2f);
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.2, 1e-5)
        << "a tween in its delay changes nothing until it ends";
    // The delay is over and the tween runs, which needs a frame right away. Meanwhile the call has
    // 0.1 s left, which shows again once the tween is killed.
    harness.StepFrames(2);
    EXPECT_EQ(Runtime::SecondsUntilDue(), 0) << "a running tween needs every frame";
    delayed.Kill();
    EXPECT_TRUE(events.empty()) << "nothing was called early";
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.1, 1e-5);
    harness.StepFrames(1);
    EXPECT_EQ(events, std::vector<std::string>{"called"});
    EXPECT_EQ(Runtime::SecondsUntilDue(), kNever);
}

TEST(DelayedDestroyDueTime, AStillWindowMayWaitUntilADelayedDestroyFallsDue) {
    Testing::Harness harness(0.1);
    GameObject* doomed = GameObject::Create("Doomed");
    // Lets the scene start first, so that the delayed destroy is the one thing left to wait for.
    harness.StepFrames(1);
    Object::Destroy(doomed, 0.5f);
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 0.5, 1e-5);
    // Five frames cover the 0.5 s. Nothing is pending after that, so the wait is infinite again.
    harness.StepFrames(5);
    EXPECT_EQ(Runtime::SecondsUntilDue(), std::numeric_limits<double>::infinity()) << "destroyed";
}

}  // namespace
}  // namespace Engine
