// Safe events: subscription identity, faulty subscribers, changes during a walk and
// the one-shot invoke.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "framework/core/safe_event.h"

namespace {

using Engine::Action;
using Kormo::SafeEvent;

struct Recorder {
    std::vector<std::string> calls;
    void A() { calls.push_back("A"); }
    void B() { calls.push_back("B"); }
    void C() { calls.push_back("C"); }
    // Records its name before throwing, so the list proves that the call was made.
    void Throw() {
        calls.push_back("Throw");
        throw std::logic_error("x");
    }
};

class SafeEventTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness;
    Recorder r;
    SafeEvent<Action> event;
    // All bound to the same r, so a delegate built again from r and the same method equals the one
    // here.
    Action a{&r, &Recorder::A}, b{&r, &Recorder::B}, c{&r, &Recorder::C};
};

TEST_F(SafeEventTest, SameCallbackTwiceIsOneSubscriberAndRemovalLeavesAnEmptyEvent) {
    event += a;
    event += Action(&r, &Recorder::A);
    EXPECT_EQ(event.Count(), 1u) << "an equal member delegate must not be added twice";
    event -= a;
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_FALSE(event) << "an event without subscribers converts to false";
    // The event is already empty at this point, so this is a removal that finds nothing.
    event -= a;
    event += Action();
    EXPECT_EQ(event.Count(), 0u) << "removing a missing callback and adding an empty one change nothing";
}

TEST_F(SafeEventTest, ThrowingSubscriberIsLoggedRemovedAndTheOthersStillRun) {
    event += a;
    // Sits between A and B, so the test sees both that earlier calls stand and that later ones
    // still happen. Of three subscribers, two remain.
    event += Action(&r, &Recorder::Throw);
    event += b;
    event.Invoke();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "Throw", "B"}));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "SafeEvent logic_error - x"))
        << harness.LogText();
    EXPECT_EQ(event.Count(), 2u) << "the throwing subscriber must be dropped";
    r.calls.clear();
    event.Invoke();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "B"}))
        << "the dropped subscriber must not be called again";
}

// Removals during a walk: none of the remaining subscribers may be skipped or repeated.
TEST_F(SafeEventTest, RemovingDuringInvokeNeitherSkipsNorRepeats) {
    struct Case {
        const char* what;
        int removeFromB;  // 0 removes B itself (the running one), 1 removes C (the next)
        // Expected calls of the first and second walk. When B removes itself, C must still follow:
        // A, B, C and then A, C. When B removes C, C loses its turn at once, and the second
        // removal finds nothing: A, B both times.
        std::vector<std::string> first, second;
    };
    const std::vector<Case> cases = {
        {"the running subscriber", 0, {"A", "B", "C"}, {"A", "C"}},
        {"the next subscriber", 1, {"A", "B"}, {"A", "B"}},
    };
    for (const auto& tc : cases) {
        SafeEvent<Action> e;
        std::vector<std::string> calls;
        Action ca([&] { calls.push_back("A"); });
        Action cc([&] { calls.push_back("C"); });
        Action cb;
        // The variable is declared first and assigned here because the lambda captures cb itself
        // in order to unsubscribe it.
        cb = Action::WithToken(Action::NewToken(), [&, tc] {
            calls.push_back("B");
            if (tc.removeFromB == 0)
                e -= cb;
            else
                e -= cc;
        });
        e += ca;
        e += cb;
        e += cc;
        e.Invoke();
        EXPECT_EQ(calls, tc.first) << "first walk, removing " << tc.what;
        calls.clear();
        e.Invoke();
        EXPECT_EQ(calls, tc.second) << "second walk, removing " << tc.what;
    }
}

TEST_F(SafeEventTest, SubscriberAddedDuringWalkRunsUnlessAddedByTheLast) {
    std::vector<std::string> calls;
    Action late([&] { calls.push_back("late"); });
    Action addsLate([&] {
        calls.push_back("adder");
        event += late;
    });
    // The walk runs adder, A, late: the new subscriber goes to the end, and the walk still gets
    // there because A was after the adder. A records into r.calls and the other two into calls,
    // hence two lists to compare.
    event += addsLate;
    event += a;
    event.Invoke();
    EXPECT_EQ(r.calls, std::vector<std::string>{"A"});
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late"}))
        << "added before the last one ran: called now";

    // Here the adder is also the last subscriber, so the walk ends with it. The count of 2 shows
    // that late2 is subscribed all the same and waits for the next Invoke.
    SafeEvent<Action> single;
    calls.clear();
    Action late2([&] { calls.push_back("late2"); });
    Action adds2([&] {
        calls.push_back("adder");
        single += late2;
    });
    single += adds2;
    single.Invoke();
    EXPECT_EQ(calls, std::vector<std::string>{"adder"})
        << "added while the last one ran: not called in this walk";
    EXPECT_EQ(single.Count(), 2u);
}

TEST_F(SafeEventTest, InvokeAndClearKeepsOnlyTheResubscription) {
    int calls = 0;
    Action again;
    // Subscribes itself again from inside its own call. This survives only because the event is
    // emptied before the calls start; clearing afterwards would lose the new subscription.
    again = Action::WithToken(Action::NewToken(), [&] {
        ++calls;
        event += again;
    });
    event += again;
    event += a;
    event.InvokeAndClear();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.calls, std::vector<std::string>{"A"});
    ASSERT_EQ(event.Count(), 1u) << "only the subscription made during the call may remain";
    EXPECT_TRUE(event.GetInvocationList()[0] == again);
    // Only the re-subscription is left, so this calls it once more and A stays at one call.
    event.InvokeAndClear();
    EXPECT_EQ(calls, 2) << "the re-subscription must run on the next call";
}

TEST_F(SafeEventTest, InvokeAndClearDuringInvokeIsSafe) {
    // Re-enters the event in the middle of a walk. The inner call empties the list and goes
    // through both subscribers: this one finds nothing left and returns, then A runs. Back in the
    // outer walk, the list is empty and A is not called again. If the list were emptied only after
    // the calls, this would recurse without end.
    Action clears([&] { event.InvokeAndClear(); });
    event += clears;
    event += a;
    event.Invoke();
    EXPECT_EQ(r.calls, std::vector<std::string>{"A"}) << "A runs once, in the inner one-shot call";
    EXPECT_EQ(event.Count(), 0u);
}

TEST_F(SafeEventTest, InvokeAndClearLogsAFailureAndRunsTheRest) {
    // Placed first, so B running shows that a failure does not end the one-shot call.
    event += Action(&r, &Recorder::Throw);
    event += b;
    event.InvokeAndClear();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"Throw", "B"}));
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "SafeEvent logic_error - x"))
        << harness.LogText();
    EXPECT_FALSE(event);
}

TEST_F(SafeEventTest, ArgumentsReachEverySubscriberInOrder) {
    SafeEvent<Engine::Delegate<void(int, const std::string&)>> withArgs;
    std::string seen;
    // The two lambdas join the arguments in opposite ways, so the text also gives away the order
    // of the calls: "1x" then "x1" makes "1xx1", while the reverse order would make "x11x".
    withArgs += [&](int n, const std::string& s) { seen += std::to_string(n) + s; };
    withArgs += [&](int n, const std::string& s) { seen += s + std::to_string(n); };
    withArgs.Invoke(1, "x");
    EXPECT_EQ(seen, "1xx1");
    EXPECT_EQ(withArgs.CopyToList().size(), 2u);
}

}  // namespace
