// Hosts for routines that belong to no scene component: the persistent host (an agent
// on the service container, survives scene loads) and the scene host (a plain object
// "CoroutineOnScene" that dies with its scene, ending its routines). Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/routine/routine.h"
#include "framework/core/service_container.h"

namespace Kormo {

class CoroutineHandler : public AgentObject<CoroutineHandler> {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // The scene host; clears the static reference when it dies with its scene.
    class ForThisScene : public Engine::Component {
        ENGINE_COMPONENT(ForThisScene)
        void OnDestroy() override;
    };

    // A wait on the unscaled clock that can be started over (it goes on at time scale 0).
    class WaitRealtime : public Engine::CustomYieldInstruction {
    public:
        explicit WaitRealtime(float delay);  // seconds
        bool keepWaiting() override;
        // Waits `delay` seconds again from now.
        void Restart();

    private:
        float waitTime;
        float delay;
    };

    // A routine that waits for `instruction`, then calls `callback` (once, or after every
    // further wait when repeating). A callback that throws is logged ("CoroutineHandler").
    class Wait : public Engine::IEnumerator {
    public:
        Wait(Engine::YieldInstruction instruction, Engine::Action callback, bool repeating);
        bool MoveNext() override;
        Engine::YieldInstruction Current() const override { return instruction; }
        // Starts over: restarts the instruction and waits for it again.
        void Reset() override;

    private:
        void RestartInstruction();
        Engine::YieldInstruction instruction;
        Engine::Action callback;
        bool repeating;
        bool callAction = false;
    };

    // Runs `routine` on the scene host (created when none exists) when bindOnScene, else on
    // the persistent host. Returns the running routine's handle (null when it could not start).
    // With an `owner`, the routine ends unrun once the owner is destroyed.
    static Engine::Coroutine Start(Engine::Routine routine, bool bindOnScene = false,
                                   Engine::Object* owner = nullptr);
    static Engine::Coroutine Start(std::unique_ptr<Engine::IEnumerator> routine, bool bindOnScene = false,
                                   Engine::Object* owner = nullptr);
    // Starts a Wait over `instruction` and `callback`.
    static Engine::Coroutine Start(Engine::YieldInstruction instruction, Engine::Action callback,
                                   bool bindOnScene = true, bool repeating = false,
                                   Engine::Object* owner = nullptr);
    static Engine::Coroutine StartOnScene(Engine::Routine routine) { return Start(std::move(routine), true); }
    // Stops a routine on either host; a null handle is ignored.
    static void Stop(Engine::Coroutine handle);
    // Stops the routine started with this enumerator, on the persistent host when the agent
    // exists and on the scene host when it exists; null is ignored.
    static void Stop(const Engine::IEnumerator* routine);
    // Stops every routine on the scene host, if there is one.
    static void StopAllOnScene();
    // A new Wait, not started.
    static std::unique_ptr<Wait> InstructionCallback(Engine::YieldInstruction instruction,
                                                     Engine::Action callback, bool repeating);
    // The scene host, or null.
    static ForThisScene* SceneHost() { return coroutinesOnScene.Get(); }

    ENGINE_COMPONENT(CoroutineHandler)

private:
    static Engine::Component& Host(bool bindOnScene);
    static inline Engine::Handle<ForThisScene> coroutinesOnScene;
};

// Delayed and repeated calls on the routine hosts, on scaled or unscaled time.
struct DelayedCallHandler {
    // Calls `callback` after `t` seconds of unscaled time, on the persistent host when
    // undestroyable, else on the scene host. With an `owner`, the call is dropped unrun once
    // the owner is destroyed.
    static Engine::Coroutine DelayedCall(Engine::Action callback, float t, bool undestroyable = true,
                                         Engine::Object* owner = nullptr);
    // The same on scaled game time.
    static Engine::Coroutine DelayedCallScaled(Engine::Action callback, float t, bool undestroyable = true,
                                               Engine::Object* owner = nullptr);
    static void StopDelayedCall(Engine::Coroutine handle) { CoroutineHandler::Stop(handle); }

    // Calls `callback` after `time` seconds (unscaled when realtime). Below the last frame's
    // duration it is queued for the next frame instead and the null handle is returned.
    // Throws std::invalid_argument naming "callback" when it is empty. When `any` is an engine
    // object (or points to one) it owns the call: once it is destroyed the call is dropped unrun (also a call
    // queued for the next frame); any other `any` is not used.
    template <class Any>
    static Engine::Coroutine Invoke(const Any& any, Engine::Action callback, float time,
                                    bool realtime = false, bool undestroyable = false) {
        return InvokeAfter(std::move(callback), time, realtime, undestroyable, OwnerOf(any));
    }
    // Calls `callback` every `repeat_rate` seconds, the first time after one full rate.
    // Throws std::invalid_argument for an empty callback ("callback") or a rate of 0 or
    // less ("repeat_rate cannot be zero").
    // `any` owns the calls as in Invoke.
    template <class Any>
    static Engine::Coroutine InvokeRepeating(const Any& any, Engine::Action callback, float repeat_rate,
                                             bool realtime = false, bool undestroyable = false) {
        return InvokeEvery(std::move(callback), repeat_rate, realtime, undestroyable, OwnerOf(any));
    }

private:
    template <class Any>
    static Engine::Object* OwnerOf(const Any& any) {
        if constexpr (std::is_base_of_v<Engine::Object, Any>)
            return const_cast<Engine::Object*>(static_cast<const Engine::Object*>(&any));
        else if constexpr (std::is_pointer_v<Any> &&
                           std::is_base_of_v<Engine::Object, std::remove_cv_t<std::remove_pointer_t<Any>>>)
            return const_cast<Engine::Object*>(static_cast<const Engine::Object*>(any));
        else
            return nullptr;
    }
    static Engine::Coroutine InvokeAfter(Engine::Action callback, float time, bool realtime,
                                         bool undestroyable, Engine::Object* owner);
    static Engine::Coroutine InvokeEvery(Engine::Action callback, float repeat_rate, bool realtime,
                                         bool undestroyable, Engine::Object* owner);
};

struct CoroutineExtensions {
    static void Kill(Engine::Coroutine handle) { CoroutineHandler::Stop(handle); }
    // Calls `complete` once the routine `handle` has ended; returns the new routine's handle.
    static Engine::Coroutine OnComplete(Engine::Coroutine handle, Engine::Action complete,
                                        bool bindOnScene = true);
};

}  // namespace Kormo
