// The next-frame queue: actions run on the next update of its agent, which runs before
// every other component. It is the one way work from other threads reaches the main
// thread, and it batches preference saves into one per frame.
//
// Threads: Add, AddOneTimeCall, SavePrefs and Contains may be called from any thread.
// The agent is created on the main thread only: Init() at start-up, or the first add on
// the main thread. An add from another thread before that is queued anyway (it runs once
// the agent exists) and a warning is logged once.
#pragma once

#include <atomic>
#include <climits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "framework/core/service_container.h"

namespace Kormo {

class NextFrameCall : public AgentObject<NextFrameCall> {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // Creates the agent; call once on the main thread at start-up, before any other thread may add.
    static void Init();
    // Queues `action` (duplicates allowed). An empty action is refused with the error
    // "NextFrameCall Please remove call to empty Action".
    static void Add(Engine::Action action);
    // Queues `action` unless an equal one (same function, same target) is already queued.
    static void AddOneTimeCall(Engine::Action action);
    // Saves the preferences once on the next update, however often it is called in a frame.
    static void SavePrefs();
    // Whether an equal action is queued.
    static bool Contains(const Engine::Action& action);

    ENGINE_COMPONENT(NextFrameCall)
    // Before every other component, so queued work sees the frame from its start.
    int ExecutionOrder() const override { return INT_MIN; }
    void Update() override;

protected:
    void OnAgentAwake() override;
    void OnAgentDestroy() override;

private:
    static bool Refuse(const Engine::Action& action);
    static bool ContainsLocked(const Engine::Action& action);
    static void EnsureAgent();
    static void Drain();
    static void SaveNow();

    // The queue's monitor: taken by the adds, Contains and the drain, never while actions run.
    static inline std::recursive_mutex monitor_;
    static inline std::vector<Engine::Action> queue_;
    // Main thread only.
    static inline std::vector<Engine::Action> buffer_;
    static inline std::atomic<bool> pending_{false};
    // Readable from any thread, unlike the agent's handle.
    static inline std::atomic<bool> agentAlive_{false};
    static inline std::atomic<bool> warnedOffThread_{false};
    static inline std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace Kormo
