// One owner rule for deferred work: destroying an owner drops, unrun and without completion,
// every kind of deferred work it left behind, in the same frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/testing/harness.h"
#include "engine/tween/tween.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/next_frame_call.h"

namespace {

using Kormo::CoroutineHandler;
using Kormo::DelayedCallHandler;
using Kormo::NextFrameCall;

struct Owned : Engine::Component {
    // Has to be set before Note runs. AddComponent builds the component without arguments, so each
    // test fills it in afterwards.
    std::vector<std::string>* ran = nullptr;
    void Note() { ran->push_back("bound delegate"); }
};

// Never finishes by itself and adds its name every 0.25 seconds. The name is taken by value
// because the coroutine lives on after the caller's argument is gone; the list is a reference and
// has to outlive the routine.
Engine::Routine Ticks(std::vector<std::string>& ran, std::string name) {
    for (;;) {
        co_yield Engine::WaitForSeconds(0.25f);
        ran.push_back(name);
    }
}

class DeferredOwnerTest : public ::testing::Test {
protected:
    // With frames of 0.1 seconds, a delay of 0.5 is a real wait, while 0.01 is shorter than a
    // frame and goes to the next-frame queue.
    Engine::Testing::Harness harness{0.1};
    std::vector<std::string> ran;
    float value = 0;

    // The callback holds a pointer to the fixture, so it may only run while the fixture lives.
    // NoteAction does the same for calls that take an Engine::Action.
    std::function<void()> Note(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
    Engine::Action NoteAction(std::string name) {
        return Engine::Action([this, name] { ran.push_back(name); });
    }

    // Gives `owner` one of every kind of deferred work, due within the next second.
    void Schedule(Owned& owned) {
        Engine::GameObject* owner = owned.gameObject();
        // Writes to the fixture on every step, so value shows whether the tween moved at all, even
        // if no callback ran.
        Engine::Tween::Float(0, 1, 1, [this](float v) { value = v; })
            .SetLink(owner)
            .OnComplete(Note("tween complete"))
            .OnKill(Note("tween kill"));
        Engine::Tween::DelayedCall(0.5f, Note("tween delayed call"), false, owner);
        // Here the component itself is the owner; the calls around it name the game object
        // instead.
        DelayedCallHandler::Invoke(owned, NoteAction("invoke"), 0.5f);
        DelayedCallHandler::DelayedCall(NoteAction("delayed call"), 0.5f, true, owner);
        CoroutineHandler::Start(Ticks(ran, "persistent routine"), false, owner);
        Engine::StartCoroutine(owned, Ticks(ran, "hosted routine"));
        // Kept in the fixture so that it outlives the component it points to, which lets the test
        // call it after the destruction.
        bound = Engine::Action(&owned, &Owned::Note);
    }
    Engine::Action bound;
};

TEST_F(DeferredOwnerTest, DestroyingTheOwnerDropsAllItsDeferredWorkInOneFrame) {
    // Destroy takes effect only at the end of the frame and DestroyImmediate at once; the outcome
    // must be the same for both.
    const std::pair<const char*, void (*)(Engine::GameObject*)> ways[] = {
        {"destroyed at the end of the frame", [](Engine::GameObject* o) { Engine::Object::Destroy(o); }},
        {"destroyed at once", [](Engine::GameObject* o) { Engine::Object::DestroyImmediate(o); }},
    };
    for (const auto& [name, destroy] : ways) {
        SCOPED_TRACE(name);
        // Only the list is cleared between rounds. The value needs no reset, since it must still
        // be 0 after each of them.
        ran.clear();
        auto* owned = Engine::GameObject::Create("Owner")->AddComponent<Owned>();
        owned->ran = &ran;
        harness.StepFrames(1);  // the last frame's length decides Invoke's path: a real delay here
        Schedule(*owned);
        // Work nobody owns runs on, to show the frames really ran.
        Engine::Tween::DelayedCall(0.5f, Note("free call"));

        destroy(owned->gameObject());
        // Two seconds go past every deadline set in Schedule, the longest being 1 second, so late
        // work would have had time to show up.
        harness.StepSeconds(2);
        // A bound delegate kept after the component is gone: called directly and through a
        // queue that knows no owners.
        bound();
        NextFrameCall::Add(bound);
        harness.StepFrames(1);
        // An exact comparison, so even the kill callback of the owned tween must stay silent.
        EXPECT_EQ(ran, std::vector<std::string>{"free call"}) << "nothing the owner left behind may run";
        // The free call has fired by now, so a count above zero would mean an owned tween is still
        // being updated.
        EXPECT_EQ(Engine::Tween::ActiveCount(), 0);
        EXPECT_EQ(value, 0) << "the owned tween never moved";
    }
}

TEST_F(DeferredOwnerTest, AnInvokeForTheNextFrameIsDroppedWhenItsOwnerGoes) {
    auto* owned = Engine::GameObject::Create("Owner")->AddComponent<Owned>();
    harness.StepFrames(1);
    EXPECT_FALSE(DelayedCallHandler::Invoke(*owned, NoteAction("invoke"), 0.01f))
        << "queued for the next frame";
    // An owner given as a base-class pointer must be recognised just like the reference above.
    DelayedCallHandler::Invoke(static_cast<Engine::Component*>(owned), NoteAction("invoke by pointer"),
                               0.01f);
    // The fixture is not an engine object, so there is no lifetime to follow and this call must
    // still run.
    DelayedCallHandler::Invoke(*this, NoteAction("unowned invoke"), 0.01f);
    // All three calls are still queued at this point, since no frame has run in between.
    Engine::Object::Destroy(owned->gameObject());
    harness.StepFrames(2);
    EXPECT_EQ(ran, std::vector<std::string>{"unowned invoke"}) << "a fixture owns nothing; an object does";
}

// The counterpart of the first test: the same work with a living owner. Without it, the drop test
// would also pass if Schedule never got anything going.
TEST_F(DeferredOwnerTest, WithoutTheOwnerGoingEverythingRuns) {
    auto* owned = Engine::GameObject::Create("Owner")->AddComponent<Owned>();
    owned->ran = &ran;
    harness.StepFrames(1);
    Schedule(*owned);
    NextFrameCall::Add(bound);
    // Leaves two frames of slack after the longest deadline of 1 second.
    harness.StepSeconds(1.2);
    // Checks presence only. The order is left open, and the two routines add their names several
    // times in 1.2 seconds.
    for (const char* expected : {"tween complete", "tween delayed call", "invoke", "delayed call",
                                 "persistent routine", "hosted routine", "bound delegate"})
        EXPECT_NE(std::find(ran.begin(), ran.end(), expected), ran.end()) << expected << " should have run";
}

}  // namespace
