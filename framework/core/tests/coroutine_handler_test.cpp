// Routine hosts and delayed calls: the next-frame shortcut, repeating calls on both
// clocks, argument errors, completion chains and the scene-bound host.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/testing/harness.h"
#include "framework/core/coroutine_handler.h"

namespace {

using Kormo::CoroutineExtensions;
using Kormo::CoroutineHandler;
using Kormo::DelayedCallHandler;

// Starts delayed and repeating calls, moves the engine's clock in frames of 0.1 s and counts the
// callbacks. Waits end on frame boundaries, so most tests step to a time between two due moments,
// where rounding cannot change the count. Each test gets a new fixture, so `calls` starts at 0 and
// `count` adds to it.
class CoroutineHandlerTest : public ::testing::Test {
protected:
    Engine::Testing::Harness harness{0.1};
    int calls = 0;
    Engine::Action count{[this] { ++calls; }};
};

TEST_F(CoroutineHandlerTest, InvokeBelowTheLastFrameRunsNextUpdateWithoutAHandle) {
    harness.StepFrames(1);  // the last frame lasted 0.1 s
    // 0.05 s is less than the 0.1 s of the last frame, which selects the shortcut; the frame
    // stepped before this gives the delay something to be compared with.
    Engine::Coroutine handle = DelayedCallHandler::Invoke(*this, count, 0.05f);
    EXPECT_FALSE(handle) << "a call queued for the next frame has no routine handle";
    EXPECT_EQ(calls, 0);
    harness.StepFrames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(CoroutineHandlerTest, InvokeWaitsItsTimeOnce) {
    harness.StepFrames(1);
    // 0.35 s falls between the third and the fourth frame: no call after 0.3 s, one after 0.5 s.
    Engine::Coroutine handle = DelayedCallHandler::Invoke(*this, count, 0.35f);
    EXPECT_TRUE(handle);
    harness.StepSeconds(0.3);
    EXPECT_EQ(calls, 0);
    harness.StepSeconds(0.2);
    EXPECT_EQ(calls, 1);
    harness.StepSeconds(1);
    EXPECT_EQ(calls, 1) << "Invoke calls once";
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(CoroutineHandlerTest, InvokeRepeatingOnBothClocksWhilePaused) {
    struct Case {
        bool realtime;
        bool goesOnPaused;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        calls = 0;
        Engine::Time::SetTimeScale(1);
        Engine::Coroutine handle = DelayedCallHandler::InvokeRepeating(*this, count, 0.5f, c.realtime, true);
        // Whole frames of 0.1 s, so the clock lands exactly on the rate.
        harness.StepFrames(4);
        EXPECT_EQ(calls, 0) << "the first call comes after one full rate";
        harness.StepFrames(10);
        // 14 frames make 1.4 s, and calls were due at 0.5 and 1.0 s.
        EXPECT_EQ(calls, 2) << "realtime " << c.realtime;
        Engine::Time::SetTimeScale(0);
        // 20 frames add 2 s of real time. The realtime case reaches 3.4 s, with calls due at 1.5,
        // 2.0, 2.5 and 3.0 s as well, six in all; the scaled clock stays at 1.4 s.
        harness.StepFrames(20);
        if (c.goesOnPaused)
            EXPECT_EQ(calls, 6) << "realtime repeating calls go on at time scale 0";
        else
            EXPECT_EQ(calls, 2) << "scaled repeating calls stand still at time scale 0";
        // Without this the first case's routine would go on counting into the second case.
        CoroutineHandler::Stop(handle);
    }
    // Both cases end with the time scale at 0, so it is put back for whatever runs next.
    Engine::Time::SetTimeScale(1);
}

TEST_F(CoroutineHandlerTest, ArgumentErrorsAreThrownToTheCaller) {
    EXPECT_THROW(DelayedCallHandler::Invoke(*this, Engine::Action(), 1.f), std::invalid_argument);
    // Written as try and catch, not EXPECT_THROW, because the message text is compared too.
    try {
        DelayedCallHandler::InvokeRepeating(*this, count, 0.f);
        ADD_FAILURE() << "a rate of 0 must throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "repeat_rate cannot be zero");
    }
}

TEST_F(CoroutineHandlerTest, FailingCallbackIsLoggedAndRepeatingGoesOn) {
    DelayedCallHandler::InvokeRepeating(
        *this,
        [this] {
            ++calls;
            throw std::runtime_error("tick");
        },
        0.2f, false, true);
    // At a rate of 0.2 s the calls fall at 0.2, 0.4 and 0.6 s. Each counts before it throws, so 3
    // shows that the exception did not end the repetition.
    harness.StepSeconds(0.65);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Exception, "CoroutineHandler runtime_error - tick"))
        << harness.LogText();
}

TEST_F(CoroutineHandlerTest, OnCompleteRunsAfterTheRoutineEnds) {
    Engine::Coroutine delayed = DelayedCallHandler::DelayedCall(count, 0.3f);
    // -1 means the completion never ran; 0 would mean it ran before the delayed call.
    int completed = -1;
    CoroutineExtensions::OnComplete(
        delayed, [&] { completed = calls; }, false);
    harness.StepSeconds(1);
    EXPECT_EQ(completed, 1) << "the completion runs once the delayed call has been made";
}

TEST_F(CoroutineHandlerTest, SceneBoundRoutineEndsWithItsSceneAndPersistentOneGoesOn) {
    Engine::SceneManager::SetBuildList({{"First", ""}, {"Second", ""}});
    Engine::SceneManager::LoadScene("First");
    int sceneCalls = 0;
    CoroutineHandler::Start(
        Engine::WaitForSeconds(0.2f), [&] { ++sceneCalls; }, true, true);
    CoroutineHandler::Start(Engine::WaitForSeconds(0.2f), count, false, true);
    // Long enough for the calls at 0.2 and 0.4 s, but not for a third.
    harness.StepSeconds(0.45);
    EXPECT_EQ(sceneCalls, 2);
    EXPECT_EQ(calls, 2);
    ASSERT_NE(CoroutineHandler::SceneHost(), nullptr);

    Engine::SceneManager::LoadScene("Second");
    harness.StepFrames(1);
    EXPECT_EQ(CoroutineHandler::SceneHost(), nullptr) << "the scene host dies with its scene";
    harness.StepSeconds(0.6);
    EXPECT_EQ(sceneCalls, 2) << "the scene-bound routine must end with its scene";
    // A lower bound, as the exact count depends on how the scene change falls between the calls;
    // the point is that it grew beyond 2.
    EXPECT_GE(calls, 4) << "the persistent routine must go on in the next scene";
    CoroutineHandler::StopAllOnScene();
}

TEST_F(CoroutineHandlerTest, StopAllOnSceneStopsOnlySceneRoutines) {
    CoroutineHandler::Start(Engine::WaitForSeconds(0.2f), count, true, false);
    int persistent = 0;
    // The two flags are the scene binding and the repetition: this routine is on the persistent
    // host and calls once, so 0.5 s leaves its count at 1.
    CoroutineHandler::Start(
        Engine::WaitForSeconds(0.2f), [&] { ++persistent; }, false, false);
    CoroutineHandler::StopAllOnScene();
    harness.StepSeconds(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(persistent, 1);
}

TEST_F(CoroutineHandlerTest, StopByRoutineStopsThatRoutineOnEitherHost) {
    // Two repeating waits on each host; stopping one by its enumerator leaves its neighbour.
    struct Host {
        bool onScene;
    };
    for (const Host h : {Host{false}, Host{true}}) {
        int stopped = 0;
        int kept = 0;
        auto stoppedWait = CoroutineHandler::InstructionCallback(
            Engine::WaitForSeconds(0.2f), [&] { ++stopped; }, true);
        // Taken before the move below, which leaves `stoppedWait` empty. The pointer owns nothing
        // and only serves to identify the routine.
        const Engine::IEnumerator* stoppedRoutine = stoppedWait.get();
        Engine::Coroutine stoppedHandle = CoroutineHandler::Start(std::move(stoppedWait), h.onScene);
        Engine::Coroutine keptHandle =
            CoroutineHandler::Start(CoroutineHandler::InstructionCallback(
                                        Engine::WaitForSeconds(0.2f), [&] { ++kept; }, true),
                                    h.onScene);
        harness.StepSeconds(0.25);
        ASSERT_EQ(stopped, 1) << "scene host " << h.onScene;

        // Counting from here leaves out the calls made before the stop; the next 0.5 s hold at
        // least two more at a rate of 0.2 s.
        const int keptAtStop = kept;
        CoroutineHandler::Stop(stoppedRoutine);
        harness.StepSeconds(0.5);
        EXPECT_EQ(stopped, 1) << "a stopped routine is not called again (scene host " << h.onScene << ")";
        EXPECT_FALSE(stoppedHandle.IsRunning());
        EXPECT_GE(kept - keptAtStop, 2)
            << "the other routine on the same host goes on (scene host " << h.onScene << ")";
        // The callback refers to `kept`, which ends with this pass of the loop, so the routine
        // must not outlive it.
        CoroutineHandler::Stop(keptHandle);
    }
    // Null and a routine that runs nowhere are ignored.
    CoroutineHandler::Stop(static_cast<const Engine::IEnumerator*>(nullptr));
    // Created but never started, so neither host knows this routine.
    auto idle = CoroutineHandler::InstructionCallback(Engine::WaitForSeconds(1), count, false);
    CoroutineHandler::Stop(idle.get());
}

}  // namespace
