// Routines: the first step runs inside the start call, every kind of wait resumes in its
// frame and phase, routines end with their host, stops are safe from anywhere and an
// exception ends only the routine it escaped from.
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Starts small coroutines on a component, steps the frame loop in whole frames of 0.25 s and
// checks in which frame each step ran. The coroutines report through references to the test's own
// variables: step counters, flags set by destructors, and "what@frame" strings gathered in a
// trace. A start already runs the first step in frame 0, so a counter reads 1 before any frame and
// normally one more after each. Tests that loop over a table build a new harness and new objects
// for each case, so expected frame numbers count from the start of that case.
struct Probe : Component {
    ENGINE_COMPONENT(Probe)
};

// Writes "<what>@<frame>" for Update and LateUpdate, and runs a hook in its first Update.
struct Tracer : Component {
    std::vector<std::string>* trace = nullptr;
    // Off by default, so a trace that compares only Update, LateUpdate and routine entries is not
    // mixed with fixed steps.
    bool traceFixed = false;
    std::function<void(Tracer&)> onFirstUpdate;
    ENGINE_COMPONENT(Tracer)
    void FixedUpdate() override {
        if (traceFixed) Mark("fixed");
    }
    void Update() override {
        Mark("update");
        // The exchange empties the member before the hook runs, so it fires once, and the local
        // copy keeps the callable alive during the call. "update" is marked first, so anything the
        // hook adds to the trace comes after it.
        if (auto hook = std::exchange(onFirstUpdate, nullptr)) hook(*this);
    }
    void LateUpdate() override { Mark("late"); }
    // Dereferences trace without a null check, so a test must set the pointer before it steps a
    // frame.
    void Mark(const std::string& what) { trace->push_back(what + "@" + std::to_string(Time::frameCount())); }
};

// Sets a flag when the routine's frame is destroyed (its locals are destroyed with it).
struct FrameGuard {
    bool* destroyed;
    // Runs when the body ends and also when a suspended frame is destroyed halfway, which is how
    // tests see that a stopped routine was really torn down.
    ~FrameGuard() { *destroyed = true; }
};

std::string At(const std::string& what) {
    return what + "@" + std::to_string(Time::frameCount());
}

// Two steps: the count is 1 after the start and 2 after the first resume, and the body ends in
// that second step.
Routine Counter(int& steps) {
    ++steps;
    co_yield nullptr;
    ++steps;
}

// The instruction is taken by value so that it lives in the coroutine frame; the caller's
// temporary is gone before the wait ends. Tests start resumedAt at -1, so -1 means the wait has
// not ended yet.
Routine WaitThen(YieldInstruction wait, std::int64_t& resumedAt) {
    co_yield wait;
    resumedAt = Time::frameCount();
}

// Has no end of its own: it ticks once at the start and once a frame, so n frames give n + 1
// ticks. It goes away only when its suspended frame is destroyed, and the guard reports that.
Routine Forever(int& ticks, bool& destroyed) {
    FrameGuard guard{&destroyed};
    for (;;) {
        ++ticks;
        co_yield nullptr;
    }
}

// Yields before it records, so starting it adds nothing to the trace, and each entry carries the
// frame in which the wait ended. With times above 1, the next wait is yielded from the phase that
// resumed the last one.
Routine Traced(std::vector<std::string>& trace, std::string name, YieldInstruction wait, int times) {
    for (int i = 0; i < times; ++i) {
        co_yield wait;
        trace.push_back(At(name));
    }
}

// Keeps waiting for the first `polls` polls.
class PollCounter final : public CustomYieldInstruction {
public:
    explicit PollCounter(int polls) : left_(polls) {}
    // Tests the count before lowering it. With 2 polls the results are true (2), true (1), false
    // (0), so the third poll ends the wait; polling starts in frame 1, which makes that frame 3.
    bool keepWaiting() override { return left_-- > 0; }

private:
    int left_;
};

class RoutineTest : public ::testing::Test {
protected:
    // Declared before the object and host, because members are initialized in this order and those
    // two are created inside the harness's world.
    Testing::Harness harness{0.25};
    // The name is part of the expected log texts, such as "Coroutine of Probe on 'Player'", so
    // renaming the object breaks those checks.
    GameObject* object = GameObject::Create("Player");
    Probe* host = object->AddComponent<Probe>();
    std::vector<std::string> trace;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndTheNextInTheNextFrame) {
    int steps = 0;
    Coroutine routine = StartCoroutine(*host, Counter(steps));
    EXPECT_EQ(steps, 1) << "the first step runs before StartCoroutine returns";
    EXPECT_TRUE(routine.IsRunning());

    harness.StepFrames(1);
    EXPECT_EQ(steps, 2) << "the second step runs in the next frame";
    EXPECT_FALSE(routine.IsRunning()) << "the routine ended after its last step";
    EXPECT_EQ(RunningCoroutineCount(), 0u);
}

TEST_F(RoutineTest, EachWaitResumesInItsFrame) {
    // Frames last 0.25 s; a routine started before the first frame.
    struct Case {
        const char* name;
        // A factory instead of a ready value, so each instruction is built when its case runs.
        std::function<YieldInstruction()> wait;
        std::int64_t frame;
    };
    // The clock stands at 0 when the routine yields and gains 0.25 s a frame: 0.5 s is reached in
    // frame 2 and 0.75 s in frame 3. Waits that are already over, such as zero seconds or a true
    // condition, still give frame 1, since the frame of the yield does not count.
    const Case cases[] = {
        {"next frame", [] { return YieldInstruction(nullptr); }, 1},
        {"zero seconds", [] { return YieldInstruction(WaitForSeconds(0)); }, 1},
        {"0.5 scaled seconds", [] { return YieldInstruction(WaitForSeconds(0.5f)); }, 2},
        {"0.75 unscaled seconds", [] { return YieldInstruction(WaitForSecondsRealtime(0.75f)); }, 3},
        {"end of frame", [] { return YieldInstruction(WaitForEndOfFrame()); }, 1},
        {"fixed update", [] { return YieldInstruction(WaitForFixedUpdate()); }, 1},
        {"until frame 3", [] { return YieldInstruction(WaitUntil([] { return Time::frameCount() >= 3; })); },
         3},
        {"while before frame 3",
         [] { return YieldInstruction(WaitWhile([] { return Time::frameCount() < 3; })); }, 3},
        {"until a condition that already holds",
         [] { return YieldInstruction(WaitUntil([] { return true; })); }, 1},
        {"custom wait of two polls", [] { return YieldInstruction(std::make_shared<PollCounter>(2)); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::Harness fresh(0.25);
        GameObject* o = GameObject::Create("Waiter");
        Probe* p = o->AddComponent<Probe>();
        std::int64_t resumedAt = -1;
        Coroutine routine = StartCoroutine(*p, WaitThen(c.wait(), resumedAt));
        // Stops at the first resume. The limit of 4 is one frame past the latest expected one, so
        // a wait that is one frame late shows as 4 and one that never ends shows as -1.
        for (int frame = 1; frame <= 4 && resumedAt < 0; ++frame) fresh.StepFrames(1);
        EXPECT_EQ(resumedAt, c.frame) << "expected the routine to resume in frame " << c.frame;
        EXPECT_FALSE(routine.IsRunning());
    }
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    auto* tracer = object->AddComponent<Tracer>();
    tracer->trace = &trace;
    // Starting from Update puts the first yield before the EndOfFrame phase of frame 1, so it
    // resumes in that same frame. The second yield happens during that phase and therefore has to
    // wait for the one in frame 2.
    tracer->onFirstUpdate = [this](Tracer& t) {
        StartCoroutine(t, Traced(trace, "end of frame", WaitForEndOfFrame(), 2));
    };
    harness.StepFrames(2);
    const std::vector<std::string> expected = {"update@1", "late@1", "end of frame@1",
                                               "update@2", "late@2", "end of frame@2"};
    EXPECT_EQ(trace, expected);
}

TEST_F(RoutineTest, FixedUpdateWaitResumesAfterTheNextFixedStep) {
    // Steps of 0.5 s in frames of 0.25 s: frame 1 has no fixed step, frame 2 has one.
    Time::SetFixedDeltaTime(0.5f);
    auto* tracer = object->AddComponent<Tracer>();
    tracer->trace = &trace;
    tracer->traceFixed = true;
    StartCoroutine(*host, Traced(trace, "after fixed", WaitForFixedUpdate(), 1));
    harness.StepFrames(2);
    // "after fixed" must stand between "fixed@2" and "update@2": the wait ends after the
    // component's FixedUpdate but before Update of the same frame. Frame 1 shows no resume because
    // it has no fixed step.
    const std::vector<std::string> expected = {"update@1",      "late@1",   "fixed@2",
                                               "after fixed@2", "update@2", "late@2"};
    EXPECT_EQ(trace, expected);
}

TEST_F(RoutineTest, ScaledWaitsStandStillAtTimeScaleZeroAndUnscaledOnesGoOn) {
    std::int64_t scaled = -1, unscaled = -1;
    Time::SetTimeScale(0);
    StartCoroutine(*host, WaitThen(WaitForSeconds(0.5f), scaled));
    StartCoroutine(*host, WaitThen(WaitForSecondsRealtime(0.5f), unscaled));

    // Unscaled time reaches 0.5 s in frame 2, while four frames add nothing to scaled time.
    harness.StepFrames(4);
    EXPECT_EQ(unscaled, 2) << "unscaled time goes on at time scale 0";
    EXPECT_EQ(scaled, -1) << "scaled time stands still at time scale 0";

    Time::SetTimeScale(1);
    // Frames 5 and 6 add 0.25 s of scaled time each, so the full 0.5 s is complete in frame 6;
    // nothing from the first four frames counts.
    harness.StepFrames(2);
    EXPECT_EQ(scaled, 6) << "the scaled wait resumes 0.5 s of scaled time after the scale is back";
}

// Without the yield the whole body runs in one step, which covers a nested routine that is already
// over when its first step returns.
Routine Inner(std::vector<std::string>& trace, bool yields) {
    trace.push_back(At("inner begins"));
    if (yields) co_yield nullptr;
    trace.push_back(At("inner ends"));
}

Routine Outer(std::vector<std::string>& trace, bool innerYields) {
    trace.push_back(At("outer begins"));
    co_yield Inner(trace, innerYields);
    trace.push_back(At("outer resumes"));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndAndTheOuterResumesInThatSameFrame) {
    struct Case {
        bool innerYields;
        std::vector<std::string> afterStart, afterFrame;
    };
    // In the second case all four entries fall in frame 0, inside the start call, so the following
    // frame has nothing left to do. The first case needs one frame for the inner yield, and the
    // outer one resumes without losing another.
    const Case cases[] = {
        {true, {"outer begins@0", "inner begins@0"}, {"inner ends@1", "outer resumes@1"}},
        {false, {"outer begins@0", "inner begins@0", "inner ends@0", "outer resumes@0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.innerYields ? "inner yields once" : "inner ends in its first step");
        Testing::Harness fresh(0.25);
        Probe* p = GameObject::Create("Nesting")->AddComponent<Probe>();
        trace.clear();
        StartCoroutine(*p, Outer(trace, c.innerYields));
        EXPECT_EQ(trace, c.afterStart);
        trace.clear();
        fresh.StepFrames(1);
        EXPECT_EQ(trace, c.afterFrame);
        EXPECT_EQ(RunningCoroutineCount(), 0u);
    }
}

// Calls start from inside its own first step, so the awaited routine is started while the waiter
// is still being started. It yields a handle, not a nested routine: the two are separate routines
// on the scheduler.
Routine WaitFor(std::vector<std::string>& trace, std::function<Coroutine()> start) {
    co_yield start();
    trace.push_back(At("waiter resumes"));
}

TEST_F(RoutineTest, WaitingOnAHandleResumesWhenThatRoutineEnds) {
    int steps = 0;
    StartCoroutine(*host, WaitFor(trace, [&] { return StartCoroutine(*host, Counter(steps)); }));
    EXPECT_TRUE(trace.empty());
    harness.StepFrames(1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(trace, std::vector<std::string>{"waiter resumes@1"}) << "same frame as the awaited one ends";

    trace.clear();
    // The null handle counts as not running, so the waiter goes straight on within the start call.
    // No frame has been stepped since, which is why the entry still reads frame 1.
    StartCoroutine(*host, WaitFor(trace, [] { return Coroutine(); }));
    EXPECT_EQ(trace, std::vector<std::string>{"waiter resumes@1"}) << "a null handle does not wait";
}

TEST_F(RoutineTest, WaitingOnAHandleStoppedFromOutsideResumesAtTheNextPass) {
    int ticks = 0;
    bool destroyed = false;
    Coroutine forever;
    // The handle is stored while the waiter runs its first step, so the test can stop the awaited
    // routine later without touching the waiter.
    StartCoroutine(
        *host, WaitFor(trace, [&] { return forever = StartCoroutine(*host, Forever(ticks, destroyed)); }));
    harness.StepFrames(2);
    EXPECT_TRUE(trace.empty());
    // Called between frames, when no step is running, so the frame can be destroyed right here.
    // The waiter is not resumed by the stop itself but by the pass in frame 3.
    StopCoroutine(forever);
    EXPECT_TRUE(destroyed) << "a stop outside any step destroys the frame at once";
    harness.StepFrames(1);
    EXPECT_EQ(trace, std::vector<std::string>{"waiter resumes@3"});
}

// Holds its own shared pointer, so the operation is still there to be asked after the wait has
// ended.
Routine LoadThenMark(std::vector<std::string>& trace, std::shared_ptr<AsyncOperation> load) {
    co_yield load;
    trace.push_back(At(load->isDone() ? "loaded" : "not loaded"));
}

TEST_F(RoutineTest, AsyncOperationWaitResumesOnceItIsDone) {
    SceneManager::SetBuildList({{"A", ""}});
    auto load = SceneManager::LoadSceneAsync("A", LoadSceneMode::Additive);
    // Ends the test here on null, since the lines below dereference the operation and a null one
    // would wait just a single frame.
    ASSERT_NE(load, nullptr);
    StartCoroutine(*host, LoadThenMark(trace, load));
    // Frame 1 reads the scene, frame 2 activates it after the Routines phase, frame 3 resumes.
    harness.StepFrames(2);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(trace.empty());
    harness.StepFrames(1);
    EXPECT_EQ(trace, std::vector<std::string>{"loaded@3"});
}

TEST_F(RoutineTest, RoutineEndsWithItsHost) {
    struct Case {
        const char* name;
        std::function<void(GameObject&, Probe&)> act;
    };
    const Case cases[] = {
        {"object destroyed", [](GameObject& o, Probe&) { Object::Destroy(&o); }},
        {"object destroyed at once", [](GameObject& o, Probe&) { Object::DestroyImmediate(&o); }},
        {"host component destroyed", [](GameObject&, Probe& p) { Object::Destroy(&p); }},
        {"object deactivated", [](GameObject& o, Probe&) { o.SetActive(false); }},
        {"parent deactivated",
         [](GameObject& o, Probe&) { o.transform()->parent()->gameObject()->SetActive(false); }},
        {"object deactivated and activated again",
         [](GameObject& o, Probe&) {
             // Both calls happen between two scheduler passes, so at the next pass the object is
             // active again. The routine must end all the same: being inactive for a moment is
             // enough.
             o.SetActive(false);
             o.SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::Harness fresh(0.25);
        GameObject* parent = GameObject::Create("Parent");
        GameObject* child = GameObject::Create("Child", parent->transform());
        Probe* probe = child->AddComponent<Probe>();
        int ticks = 0;
        bool destroyed = false;
        Coroutine routine = StartCoroutine(*probe, Forever(ticks, destroyed));
        fresh.StepFrames(1);
        // One tick from the start and one from frame 1. This proves the routine was being stepped
        // before the host goes, so an unchanged 2 afterwards means it was stopped.
        ASSERT_EQ(ticks, 2);

        // The child or probe may be gone after this call, so the checks below use only the handle
        // and the local flags.
        c.act(*child, *probe);
        fresh.StepFrames(2);
        EXPECT_EQ(ticks, 2) << "no step after the host went";
        EXPECT_TRUE(destroyed) << "the routine's frame is destroyed";
        EXPECT_FALSE(routine.IsRunning());
    }
}

// Records, when the routine's frame goes, whether its host was still there to touch.
struct HostToucher {
    Handle<Probe> host;
    bool* hostWhole;
    // Tests the handle before following it, so a host that is already gone gives false. The flag
    // also starts as false, so it becomes true only if this destructor ran while the host still
    // had its object.
    ~HostToucher() { *hostWhole = host && host->gameObject() != nullptr; }
};

Routine TouchesHostWhenTornDown(Probe& host, bool& hostWhole) {
    HostToucher toucher{Handle<Probe>(&host), &hostWhole};
    for (;;) co_yield nullptr;
}

TEST_F(RoutineTest, RoutineFrameGoesBeforeItsHostIsFreed) {
    const std::pair<const char*, std::function<void(GameObject&)>> ways[] = {
        {"destroyed at the end of the frame", [](GameObject& o) { Object::Destroy(&o); }},
        {"destroyed at once", [](GameObject& o) { Object::DestroyImmediate(&o); }},
        {"its scene unloaded", [](GameObject&) { SceneManager::Reset(); }},
    };
    for (const auto& [name, destroy] : ways) {
        SCOPED_TRACE(name);
        Testing::Harness fresh(0.25);
        GameObject* o = GameObject::Create("Host");
        Probe* plain = o->AddComponent<Probe>();
        bool hostWhole = false;
        // Probe has no OnDisable or OnDestroy that stops routines, unlike RoutineHost, so the
        // teardown order checked here has to come from the engine alone.
        StartCoroutine(*plain, TouchesHostWhenTornDown(*plain, hostWhole));
        destroy(*o);
        fresh.StepFrames(1);
        EXPECT_TRUE(hostWhole) << "the routine's locals should be destroyed while the host is still whole";
    }
}

TEST_F(RoutineTest, DisablingTheHostComponentAloneKeepsItsRoutines) {
    auto* routineHost = object->AddComponent<RoutineHost>();
    int probeTicks = 0, hostTicks = 0;
    bool probeDestroyed = false, hostDestroyed = false;
    StartCoroutine(*host, Forever(probeTicks, probeDestroyed));
    routineHost->StartCoroutine(Forever(hostTicks, hostDestroyed));
    host->SetEnabled(false);
    routineHost->SetEnabled(false);
    harness.StepFrames(1);
    EXPECT_EQ(probeTicks, 2) << "a disabled component keeps its routines";
    EXPECT_EQ(hostTicks, 2) << "a disabled RoutineHost keeps its routines";

    // Enabled again first, so that deactivating the object is what disables this component. The
    // plain host stays disabled and has no hook of its own, so its routine lasts until the next
    // frame's check.
    routineHost->SetEnabled(true);
    object->SetActive(false);
    EXPECT_TRUE(hostDestroyed) << "a RoutineHost stops its routines at once when its object goes inactive";
    harness.StepFrames(1);
    EXPECT_TRUE(probeDestroyed) << "other hosts stop at the next scheduler pass";
    EXPECT_EQ(RunningCoroutineCount(), 0u);
}

// A coroutine is created suspended, so a refused start can discard it before a single line of its
// body has run; steps stays 0.
TEST_F(RoutineTest, StartingOnAnInactiveObjectFails) {
    object->SetActive(false);
    int steps = 0;
    Coroutine routine = StartCoroutine(*host, Counter(steps));
    EXPECT_FALSE(routine) << "a failed start returns the null handle";
    EXPECT_EQ(steps, 0) << "the body never ran";
    EXPECT_TRUE(harness.LogContains(
        LogLevel::Error, "Coroutine couldn't be started because the the game object 'Player' is inactive!"))
        << harness.LogText();
}

// Takes the handle by reference because it is still null during the first step: the test assigns
// it only when StartCoroutine returns. That is why the stop comes in the second step, after a
// yield.
Routine StopsItself(Coroutine& self, int& steps, bool& runningAfterStop, bool& destroyed) {
    FrameGuard guard{&destroyed};
    ++steps;
    co_yield nullptr;
    ++steps;
    // The body is executing at this point, and destroying a coroutine frame that is not suspended
    // is undefined behaviour. The stop therefore marks the routine as ended at once and leaves the
    // frame alone until the next yield.
    StopCoroutine(self);
    runningAfterStop = self.IsRunning();
    co_yield nullptr;
    ++steps;
}

TEST_F(RoutineTest, StopFromInsideItselfEndsAtItsNextYield) {
    Coroutine self;
    int steps = 0;
    bool runningAfterStop = true, destroyed = false;
    self = StartCoroutine(*host, StopsItself(self, steps, runningAfterStop, destroyed));
    harness.StepFrames(3);
    EXPECT_EQ(steps, 2) << "the step that stops itself runs to its yield, and no step follows";
    EXPECT_FALSE(runningAfterStop) << "the handle reads as stopped at once";
    EXPECT_TRUE(destroyed);
}

// Ticks once at the start and once in every later frame. The optional hook runs in the second
// step, after the count went up, so a routine that stops itself there still shows 2.
Routine Ticker(int& ticks, std::function<void()> onSecondStep) {
    ++ticks;
    co_yield nullptr;
    ++ticks;
    if (onSecondStep) onSecondStep();
    for (;;) {
        co_yield nullptr;
        ++ticks;
    }
}

// The start order is before, elsewhere, stopper, later, after. In frame 1 the first two reach 2,
// then the stopper reaches 2 and stops the routines on its host along with later, which has not
// had its turn and stays at 1. The remaining two keep ticking through frame 3 and reach 1 + 3 = 4.
TEST_F(RoutineTest, StopsDuringThePassNeitherSkipNorRepeatAnyRoutine) {
    Probe* other = GameObject::Create("Other")->AddComponent<Probe>();
    int before = 0, stopper = 0, after = 0, elsewhere = 0, stoppedLater = 0;
    Coroutine later;
    StartCoroutine(*host, Ticker(before, nullptr));
    StartCoroutine(*other, Ticker(elsewhere, nullptr));
    // Captures by reference: later is assigned only below, but the hook first reads it in frame 1,
    // when it holds the right handle.
    StartCoroutine(*host, Ticker(stopper, [&] {
        StopCoroutine(later);
        StopAllCoroutines(*host);
    }));
    later = StartCoroutine(*other, Ticker(stoppedLater, nullptr));
    StartCoroutine(*other, Ticker(after, nullptr));

    harness.StepFrames(3);
    EXPECT_EQ(before, 2) << "ran in frame 1, then stopped by StopAllCoroutines";
    EXPECT_EQ(stopper, 2) << "the stopper itself ends at its next yield";
    EXPECT_EQ(stoppedLater, 1) << "a routine further down the list, stopped before its turn, does not run";
    EXPECT_EQ(elsewhere, 4) << "routines of another host run once every frame";
    EXPECT_EQ(after, 4) << "the routine after the stopped ones is not skipped";
}

Routine Throws(int& steps) {
    ++steps;
    co_yield nullptr;
    ++steps;
    throw std::runtime_error("the bucket is empty");
}

Routine OuterOfThrowing(std::vector<std::string>& trace, int& steps) {
    co_yield Throws(steps);
    trace.push_back(At("outer resumes"));
}

Routine ThrowingWait(std::vector<std::string>& trace) {
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not convert to a bool predicate. The exception comes from the poll in frame 1, not from
    // the routine's body.
    co_yield WaitUntil([]() -> bool { throw std::runtime_error("no condition"); });
    trace.push_back("never");
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
    int steps = 0, ticks = 0, nestedSteps = 0;
    bool destroyed = false;
    Coroutine throwing = StartCoroutine(*host, Throws(steps));
    StartCoroutine(*host, Forever(ticks, destroyed));
    // The exception ends the inner routine only; the outer one is released in the same step, in
    // frame 1, as if the inner one had returned.
    StartCoroutine(*host, OuterOfThrowing(trace, nestedSteps));
    StartCoroutine(*host, ThrowingWait(trace));

    harness.StepFrames(2);
    EXPECT_FALSE(throwing.IsRunning());
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(
        harness.LogContains(LogLevel::Exception, "Coroutine of Probe on 'Player': the bucket is empty"))
        << harness.LogText();
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "Coroutine of Probe on 'Player': no condition"))
        << harness.LogText();
    EXPECT_EQ(trace, std::vector<std::string>{"outer resumes@1"})
        << "a nested routine that throws counts as ended";
    EXPECT_EQ(ticks, 3) << "the other routine on the same host goes on";
    // The one left is the endless routine, with 1 + 2 = 3 ticks; the three that met an exception
    // have all ended.
    EXPECT_EQ(RunningCoroutineCount(), 1u);
}

Routine WaitsOnInner(int& ticks, bool& innerDestroyed) {
    co_yield Forever(ticks, innerDestroyed);
}

TEST_F(RoutineTest, StoppingTheOuterRoutineStopsTheNestedOne) {
    int ticks = 0;
    bool innerDestroyed = false;
    Coroutine outer = StartCoroutine(*host, WaitsOnInner(ticks, innerDestroyed));
    harness.StepFrames(1);
    EXPECT_EQ(ticks, 2);
    // The outer routine is suspended on the nested one, which has no handle of its own, so this
    // stop is the way to end both. The tick count must then stay at 2.
    StopCoroutine(outer);
    EXPECT_TRUE(innerDestroyed);
    EXPECT_EQ(RunningCoroutineCount(), 0u);
    harness.StepFrames(1);
    EXPECT_EQ(ticks, 2);
}

// Stops the outer routine while this one is still executing on its behalf, so neither may be
// resumed again, and this frame can be destroyed only after it has reached its yield.
Routine StopsItsOuter(Coroutine& outer, bool& destroyed) {
    FrameGuard guard{&destroyed};
    StopCoroutine(outer);
    co_yield nullptr;
}

Routine OuterStoppedByInner(Coroutine& self, bool& outerDestroyed, bool& innerDestroyed, bool& resumed) {
    FrameGuard guard{&outerDestroyed};
    // Waits one frame so that the test has stored the handle in self before the nested routine
    // uses it; during the first step it would still be null.
    co_yield nullptr;
    co_yield StopsItsOuter(self, innerDestroyed);
    resumed = true;
}

TEST_F(RoutineTest, NestedRoutineMayStopItsOuterRoutineInItsFirstStep) {
    Coroutine outer;
    bool outerDestroyed = false, innerDestroyed = false, resumed = false;
    outer = StartCoroutine(*host, OuterStoppedByInner(outer, outerDestroyed, innerDestroyed, resumed));
    harness.StepFrames(2);
    EXPECT_TRUE(outerDestroyed);
    EXPECT_TRUE(innerDestroyed) << "stopping the outer routine takes the nested one along";
    EXPECT_FALSE(resumed);
    EXPECT_EQ(RunningCoroutineCount(), 0u);
}

// A routine written by hand: counts down, waiting one frame between counts.
class Countdown final : public IEnumerator {
public:
    Countdown(int from, int& seen) : left_(from), seen_(seen) {}
    // Reports the count before lowering it. Starting from 2, the start call sees 2, frame 1 sees
    // 1, and frame 2 sees 0 and returns false, which ends the routine in that very step.
    bool MoveNext() override {
        seen_ = left_;
        return left_-- > 0;
    }
    // The null pointer converts to an instruction that waits for the next frame.
    YieldInstruction Current() const override { return nullptr; }

private:
    int left_;
    int& seen_;
};

TEST_F(RoutineTest, HandWrittenEnumeratorIsSteppedLikeACoroutine) {
    int seen = -1;
    Coroutine routine = StartCoroutine(*host, std::make_unique<Countdown>(2, seen));
    EXPECT_EQ(seen, 2);
    harness.StepFrames(1);
    EXPECT_EQ(seen, 1);
    harness.StepFrames(1);
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(routine.IsRunning());
}

TEST(RoutineDueTime, AStillWindowMayWaitUntilTheSoonestRoutineWaitEnds) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<YieldInstruction()> wait;
        float timeScale;
        // A scaled wait is divided by the time scale: 0.5 s at half speed is due in 1.0 s of real
        // time, and at scale 0 it is never due. Unscaled waits ignore the scale, and waits that
        // need a look every frame are due at once.
        double due;  // unscaled seconds from the moment of the yield
    };
    const Case cases[] = {
        {"0.5 scaled seconds", [] { return YieldInstruction(WaitForSeconds(0.5f)); }, 1, 0.5},
        {"0.5 scaled seconds at half speed", [] { return YieldInstruction(WaitForSeconds(0.5f)); }, 0.5f,
         1.0},
        {"scaled seconds while time stands still", [] { return YieldInstruction(WaitForSeconds(0.5f)); }, 0,
         kNever},
        {"0.75 unscaled seconds at half speed",
         [] { return YieldInstruction(WaitForSecondsRealtime(0.75f)); }, 0.5f, 0.75},
        {"next frame", [] { return YieldInstruction(nullptr); }, 1, 0},
        {"a condition, polled every frame", [] { return YieldInstruction(WaitUntil([] { return false; })); },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::Harness harness(0.25);
        Probe* host = GameObject::Create("Waiter")->AddComponent<Probe>();
        harness.StepFrames(1);  // the host has started: only routines can be due
        EXPECT_EQ(Runtime::SecondsUntilDue(), kNever) << "nothing is pending before the routine";
        Time::SetTimeScale(c.timeScale);
        std::int64_t resumedAt = -1;
        StartCoroutine(*host, WaitThen(c.wait(), resumedAt));
        // Infinity is compared for equality, since the difference of two infinities is not a
        // number and would fail a nearness check.
        if (c.due == kNever)
            EXPECT_EQ(Runtime::SecondsUntilDue(), kNever);
        else
            EXPECT_NEAR(Runtime::SecondsUntilDue(), c.due, 1e-5);
        // Only waits that outlast one frame of 0.25 s have a remainder to check. At half speed
        // that frame uses up 0.125 of the 0.5 scaled seconds, and the other 0.375 take 0.75 s,
        // which is again 1.0 - 0.25.
        if (c.due > 0.25 && c.due != kNever) {
            harness.StepFrames(1);
            EXPECT_NEAR(Runtime::SecondsUntilDue(), c.due - 0.25, 1e-5) << "a quarter second later";
        }
    }
}

}  // namespace
}  // namespace Engine
