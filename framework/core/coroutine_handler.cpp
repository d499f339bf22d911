// The routine hosts and delayed calls behind coroutine_handler.h.
#include "framework/core/coroutine_handler.h"

#include <stdexcept>

#include "engine/core/time.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"

namespace Kormo {

// The Id check matters when a newer host has already taken the reference: the old host's late
// destruction then leaves the newer one in place.
void CoroutineHandler::ForThisScene::OnDestroy() {
    if (coroutinesOnScene.Id() == Id()) coroutinesOnScene.Reset();
}

// The deadline is fixed at construction, not at the first check. Built at 10 s with a delay of 2,
// waitTime is 12; keepWaiting holds at 11.9 and is over at exactly 12.
CoroutineHandler::WaitRealtime::WaitRealtime(float delay)
    : waitTime(Engine::Time::unscaledTime() + delay), delay(delay) {}

bool CoroutineHandler::WaitRealtime::keepWaiting() {
    return Engine::Time::unscaledTime() < waitTime;
}

// Counts from the current time rather than the old deadline, so lateness adds up: with a delay of
// 2, a deadline of 12 noticed at 12.1 gives 14.1, not 14.
void CoroutineHandler::WaitRealtime::Restart() {
    waitTime = Engine::Time::unscaledTime() + delay;
}

CoroutineHandler::Wait::Wait(Engine::YieldInstruction instruction, Engine::Action callback, bool repeating)
    : instruction(std::move(instruction)), callback(std::move(callback)), repeating(repeating) {}

// The first step just sets callAction and yields the instruction; the step after the wait runs the
// callback. The flag then stays set, so a repeating wait calls back on each later step.
bool CoroutineHandler::Wait::MoveNext() {
    if (!callAction) {
        callAction = true;
        return true;
    }
    // Catching here lets a repeating routine carry on after a failed call. An empty callback is
    // skipped, and the wait still counts as done.
    try {
        if (callback) callback();
    } catch (...) {
        Utils::LogCurrentException("CoroutineHandler");
    }
    if (!repeating) return false;
    // The same instruction object is yielded again. Without the restart a WaitRealtime would keep
    // its expired deadline and the callback would repeat without a pause.
    RestartInstruction();
    return true;
}

// Clearing callAction makes the next MoveNext yield the wait instead of running the callback at
// once.
void CoroutineHandler::Wait::Reset() {
    RestartInstruction();
    callAction = false;
}

void CoroutineHandler::Wait::RestartInstruction() {
    // Scaled and other engine waits start over by themselves each time they are yielded.
    if (auto* realtime = dynamic_cast<WaitRealtime*>(instruction.custom())) realtime->Restart();
}

Engine::Component& CoroutineHandler::Host(bool bindOnScene) {
    // Instance() is dereferenced without a null test, so CheckAgent has to run before it.
    if (!bindOnScene) {
        CheckAgent();
        return *Instance();
    }
    // The first start bound to the scene creates the host; later ones share it through the handle
    // until it is cleared or its host is gone.
    if (ForThisScene* existing = coroutinesOnScene.Get()) return *existing;
    auto* host = Engine::GameObject::Create("CoroutineOnScene")->AddComponent<ForThisScene>();
    coroutinesOnScene = host;
    return *host;
}

Engine::Coroutine CoroutineHandler::Start(Engine::Routine routine, bool bindOnScene, Engine::Object* owner) {
    return Engine::StartCoroutine(Host(bindOnScene), std::move(routine), owner);
}

Engine::Coroutine CoroutineHandler::Start(std::unique_ptr<Engine::IEnumerator> routine, bool bindOnScene,
                                          Engine::Object* owner) {
    return Engine::StartCoroutine(Host(bindOnScene), std::move(routine), owner);
}

// Wraps both parts in a Wait and goes on through the enumerator overload. The caller never sees
// that Wait, so the returned handle is the way to stop it.
Engine::Coroutine CoroutineHandler::Start(Engine::YieldInstruction instruction, Engine::Action callback,
                                          bool bindOnScene, bool repeating, Engine::Object* owner) {
    return Start(InstructionCallback(std::move(instruction), std::move(callback), repeating), bindOnScene,
                 owner);
}

void CoroutineHandler::Stop(Engine::Coroutine handle) {
    // The engine finds the routine by its handle on whichever host runs it.
    if (handle) Engine::StopCoroutine(handle);
}

// Which host runs the enumerator is not recorded, so both are asked. Going through Instance() and
// the handle instead of Host() means that stopping never creates a scene host.
void CoroutineHandler::Stop(const Engine::IEnumerator* routine) {
    if (!routine) return;
    if (CoroutineHandler* persistent = Instance()) Engine::StopCoroutine(*persistent, routine);
    if (ForThisScene* scene = coroutinesOnScene.Get()) Engine::StopCoroutine(*scene, routine);
}

void CoroutineHandler::StopAllOnScene() {
    if (ForThisScene* host = coroutinesOnScene.Get()) Engine::StopAllCoroutines(*host);
}

std::unique_ptr<CoroutineHandler::Wait> CoroutineHandler::InstructionCallback(
    Engine::YieldInstruction instruction, Engine::Action callback, bool repeating) {
    return std::make_unique<Wait>(std::move(instruction), std::move(callback), repeating);
}

namespace {

Engine::YieldInstruction DelayOn(float seconds, bool realtime) {
    // The base-type shared_ptr is spelled out because C++ chains no two user-defined conversions
    // implicitly; the return does the second one.
    if (realtime)
        return std::shared_ptr<Engine::CustomYieldInstruction>(
            std::make_shared<CoroutineHandler::WaitRealtime>(seconds));
    return Engine::WaitForSeconds(seconds);
}

}  // namespace

Engine::Coroutine DelayedCallHandler::DelayedCall(Engine::Action callback, float t, bool undestroyable,
                                                  Engine::Object* owner) {
    // The flag is inverted on the way: undestroyable true becomes bindOnScene false, which selects
    // the persistent host.
    return CoroutineHandler::Start(DelayOn(t, true), std::move(callback), !undestroyable, false, owner);
}

Engine::Coroutine DelayedCallHandler::DelayedCallScaled(Engine::Action callback, float t, bool undestroyable,
                                                        Engine::Object* owner) {
    return CoroutineHandler::Start(DelayOn(t, false), std::move(callback), !undestroyable, false, owner);
}

Engine::Coroutine DelayedCallHandler::InvokeAfter(Engine::Action callback, float time, bool realtime,
                                                  bool undestroyable, Engine::Object* owner) {
    // Checked before anything is queued or started, since a Wait would silently skip an empty
    // callback.
    if (!callback) throw std::invalid_argument("callback");
    // With a last frame of 0.02 s, a time of 0.01 is queued while 0.02 starts a routine. The
    // queued path uses neither realtime nor undestroyable, and its null handle gives Stop nothing
    // to cancel.
    if (time < Engine::Time::lastFrameDuration()) {
        if (owner) {
            // The queue has no owners; the call checks its owner itself when it comes round.
            callback = [owner = Engine::Handle<Engine::Object>(owner), call = std::move(callback)] {
                // The owner is looked up through the handle at call time, so no raw pointer is
                // kept across the frame.
                if (const Engine::Object* o = owner.Get(); o && !o->IsDestroying()) call();
            };
        }
        NextFrameCall::Add(std::move(callback));
        return {};
    }
    return CoroutineHandler::Start(DelayOn(time, realtime), std::move(callback), !undestroyable, false,
                                   owner);
}

Engine::Coroutine DelayedCallHandler::InvokeEvery(Engine::Action callback, float repeat_rate, bool realtime,
                                                  bool undestroyable, Engine::Object* owner) {
    if (!callback) throw std::invalid_argument("callback");
    if (repeat_rate <= 0) throw std::invalid_argument("repeat_rate cannot be zero");
    // Unlike InvokeAfter there is no next-frame shortcut: a rate shorter than a frame still runs
    // as a repeating Wait.
    return CoroutineHandler::Start(DelayOn(repeat_rate, realtime), std::move(callback), !undestroyable, true,
                                   owner);
}

Engine::Coroutine CoroutineExtensions::OnComplete(Engine::Coroutine handle, Engine::Action complete,
                                                  bool bindOnScene) {
    return CoroutineHandler::Start(Engine::YieldInstruction(handle), std::move(complete), bindOnScene, false);
}

Engine::ModuleDef CoroutineHandler::Module() {
    // Drops the reference without destroying the host, so the next scene-bound start creates
    // another one.
    return {.name = "core.coroutine_handler", .reset = [] { coroutinesOnScene.Reset(); }};
}

}  // namespace Kormo
