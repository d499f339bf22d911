// Sequences: the timeline of Append, Join and Insert, callbacks and intervals, loops of
// sequences and nested loops, and appending to a sequence that is already playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "engine/tween/tween.h"

namespace Engine {
namespace {

// Plays sequences on a fixed clock and checks where their children and callbacks land. Each test
// builds a timeline, steps the harness by whole frames of 0.1 s, then compares the transform and
// the log of event names with the expected state at that moment. Callbacks made by Record append
// to that log, so its order is the order in which they fired. The harness is declared first, so it
// is constructed before the GameObject and destroyed after the other members.
class SequenceTest : public ::testing::Test {
protected:
    Testing::Harness harness{0.1};
    Transform* transform = GameObject::Create("Mover")->transform();
    std::vector<std::string> events;

    // The closure copies the name but holds the fixture by pointer, so it can fire on later frames
    // as long as the fixture lives.
    std::function<void()> Record(std::string name) {
        return [this, name] { events.push_back(name); };
    }
    Vector3 Position() const { return transform->position(); }
};

TEST_F(SequenceTest, AppendJoinAndInsertLayOutTheTimeline) {
    auto s = Tween::Sequence();
    // The timeline in seconds: x to 1 over 0–1, y to 2 over 0–0.5 beside it, x to 3 over 1–2, and
    // the scale over 0.5–1. Join takes the start time of the tween appended before it, while
    // Insert uses an absolute time and does not move the end, so the duration is 2.
    s.Append(Tween::MoveX(transform, 1, 1).SetEase(Ease::Linear))
        .Join(Tween::MoveY(transform, 2, 0.5f).SetEase(Ease::Linear))
        .Append(Tween::MoveX(transform, 3, 1).SetEase(Ease::Linear))
        .Insert(0.5f, Tween::ScaleX(transform, 2, 0.5f).SetEase(Ease::Linear));
    s.OnComplete(Record("complete"));
    EXPECT_NEAR(s.Duration(), 2, 1e-5f);

    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(Position().y, 2, 1e-4f) << "the joined tween runs beside the first and is done";
    EXPECT_NEAR(transform->localScale().x, 1, 1e-4f) << "the inserted tween starts at 0.5 s";
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 1, 1e-4f);
    EXPECT_NEAR(transform->localScale().x, 2, 1e-4f);
    // At 1.5 s the second move is half way. It gives (1 + 3) / 2 = 2 only if its start value is
    // read when it begins; read at build time it would start from 0 and give 1.5.
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 2, 1e-4f) << "the second move starts from where the first ended";
    EXPECT_TRUE(events.empty());
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 3, 1e-4f);
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, CallbacksAndIntervalsFireAtTheirTimes) {
    auto s = Tween::Sequence();
    // Before the last call the callbacks sit at 0, 0.3 and 0.5 s. PrependInterval shifts what is
    // already there by 0.2, to 0.2, 0.5 and 0.7, which are frames 2, 5 and 7. The labels keep the
    // times from before the shift.
    s.AppendCallback(Record("at 0"))
        .AppendInterval(0.3f)
        .AppendCallback(Record("at 0.3"))
        .InsertCallback(0.5f, Record("at 0.5"))
        .PrependInterval(0.2f);
    harness.StepFrames(1);
    EXPECT_TRUE(events.empty()) << "everything moved later by the prepended interval";
    harness.StepFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"at 0"}));
    harness.StepFrames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"at 0", "at 0.3"}));
    harness.StepFrames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"at 0", "at 0.3", "at 0.5"}));
    // The inserted callback lies past the end of the interval and so sets the end of the sequence,
    // which finishes on the same frame.
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, AppendingToARunningSequenceGoesAtItsEndAndLengthensIt) {
    auto s = Tween::Sequence();
    s.Append(Tween::MoveX(transform, 1, 1).SetEase(Ease::Linear));
    s.OnComplete(Record("complete"));
    harness.StepFrames(5);
    // Added at 0.5 s, the new move is placed at 1 s, the end of the timeline, and not at the
    // current time. x is therefore 1 at 1 s, 2 at 1.5 s and 3 at 2 s.
    s.Append(Tween::MoveX(transform, 3, 1).SetEase(Ease::Linear));
    EXPECT_NEAR(s.Duration(), 2, 1e-5f);
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 1, 1e-4f);
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 2, 1e-4f);
    EXPECT_TRUE(events.empty()) << "the sequence did not complete at its old end";
    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 3, 1e-4f);
    EXPECT_EQ(events, (std::vector<std::string>{"complete"}));
}

TEST_F(SequenceTest, RestartLoopsReplayTheChildrenAndNestedLoopsPlayInside) {
    int childSteps = 0;
    auto s = Tween::Sequence();
    // The child's two loops of 0.5 s fill one run of 1 s, and two runs of the sequence give the
    // duration of 2. The child steps twice per run, hence four steps in total.
    s.Append(Tween::MoveX(transform, 1, 0.5f)
                 .SetEase(Ease::Linear)
                 .SetLoops(2, LoopType::Yoyo)
                 .OnStepComplete([&] { ++childSteps; }));
    s.AppendCallback(Record("end of run"));
    s.SetLoops(2).OnStepComplete(Record("sequence step")).OnComplete(Record("complete"));
    EXPECT_NEAR(s.Duration(), 2, 1e-5f);

    harness.StepFrames(5);
    EXPECT_NEAR(Position().x, 1, 1e-4f);
    // At 0.8 s the child is 0.3 s into its backward loop of 0.5 s: 1 - 0.6 = 0.4.
    harness.StepFrames(3);
    EXPECT_NEAR(Position().x, 0.4f, 1e-4f) << "the nested yoyo comes back";
    harness.StepFrames(2);
    // A callback placed at the very end of the timeline still belongs to the run, so it fires
    // before the step of the sequence.
    EXPECT_EQ(events, (std::vector<std::string>{"end of run", "sequence step"}));
    harness.StepFrames(3);
    EXPECT_NEAR(Position().x, 0.6f, 1e-4f) << "the second run plays the child again";
    harness.StepFrames(7);
    EXPECT_EQ(childSteps, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"end of run", "sequence step", "end of run", "sequence step",
                                                "complete"}));
}

TEST_F(SequenceTest, AYoyoSequencePlaysItsTimelineBackwards) {
    auto s = Tween::Sequence();
    s.Append(Tween::MoveX(transform, 1, 0.5f).SetEase(Ease::Linear))
        .Append(Tween::MoveY(transform, 1, 0.5f).SetEase(Ease::Linear));
    s.SetLoops(2, LoopType::Yoyo);
    harness.StepFrames(10);
    EXPECT_EQ(Position(), (Vector3{1, 1, 0}));
    // At 1.3 s the backward run has come back to 0.7 s on the timeline. That is 0.2 s into the y
    // move, so y is 0.4, and the x move has not been reached yet.
    harness.StepFrames(3);
    EXPECT_NEAR(Position().y, 0.4f, 1e-4f) << "the last tween goes back first";
    EXPECT_NEAR(Position().x, 1, 1e-4f);
    harness.StepFrames(7);
    EXPECT_NEAR(Position().x, 0, 1e-4f);
    EXPECT_NEAR(Position().y, 0, 1e-4f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, KillingASequenceKillsItsChildrenAndChildrenAreControlledThroughIt) {
    auto child = Tween::MoveX(transform, 1, 1);
    auto s = Tween::Sequence();
    s.Append(child);
    // Once appended, the child is driven by the sequence, so this call logs a warning and changes
    // nothing. Killing the sequence is what ends the child.
    child.Kill();
    EXPECT_TRUE(child.IsActive()) << "a nested tween ignores its own controls";
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "nested"));
    s.Kill();
    EXPECT_FALSE(child.IsActive());
    harness.StepFrames(3);
    EXPECT_EQ(Position().x, 0);
}

TEST_F(SequenceTest, AppendRefusesATweenThatAlreadyRuns) {
    auto running = Tween::MoveX(transform, 1, 1);
    // One frame is enough to make the tween count as started. Append then logs an error and leaves
    // the sequence empty, with a duration of 0.
    harness.StepFrames(1);
    auto s = Tween::Sequence();
    s.Append(running);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "fresh")) << harness.LogText();
    EXPECT_EQ(s.Duration(), 0);
    EXPECT_TRUE(running.IsPlaying()) << "the tween goes on on its own";
}

TEST_F(SequenceTest, ACallbackInsideASequenceMayKillTheSequence) {
    auto s = Tween::Sequence();
    s.Append(Tween::MoveX(transform, 1, 0.3f).SetEase(Ease::Linear));
    // The callback captures the handle by reference, so s must outlive the stepping. It fires at
    // 0.3 s, and the y move that would begin at that same moment must not get a single update,
    // though seven more frames follow.
    s.AppendCallback([&] { s.Kill(); }).Append(Tween::MoveY(transform, 1, 1));
    harness.StepFrames(10);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(Position().y, 0) << "nothing after the kill runs";
}

}  // namespace
}  // namespace Engine
