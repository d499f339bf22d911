// The next-frame queue behind next_frame_call.h. Two lists swapped by copying keep the
// per-frame drain free of allocations once they have grown.
#include "framework/core/next_frame_call.h"

#include "engine/core/prefs.h"
#include "framework/core/debug.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Runs queued actions on the main thread at the next update of a single agent object. Adds from
// any thread push into queue_ under monitor_ and raise pending_, then make sure the agent exists.
// Each update copies the queue into buffer_, releases the lock and runs the copy, so an action may
// itself add more work. A reset empties both lists and clears the flags under the same lock.
Engine::ModuleDef NextFrameCall::Module() {
    return {.name = "core.next_frame_call", .reset = [] {
                std::lock_guard lock(monitor_);
                queue_.clear();
                buffer_.clear();
                pending_ = false;
                agentAlive_ = false;
                warnedOffThread_ = false;
            }};
}

void NextFrameCall::Init() {
    mainThread_ = std::this_thread::get_id();
    CheckAgent();
}

// Returns true when the action is empty and was refused, so callers leave on true.
bool NextFrameCall::Refuse(const Engine::Action& action) {
    if (action) return false;
    KormoDebugExtensions::Error(KormoDebug::Game, "NextFrameCall Please remove call to empty Action");
    return true;
}

void NextFrameCall::Add(Engine::Action action) {
    if (Refuse(action)) return;
    {
        std::lock_guard lock(monitor_);
        queue_.push_back(std::move(action));
        pending_ = true;
    }
    EnsureAgent();
}

void NextFrameCall::AddOneTimeCall(Engine::Action action) {
    if (Refuse(action)) return;
    {
        std::lock_guard lock(monitor_);
        // The search and the push share one lock, so two threads adding equal actions cannot both
        // find the queue without one.
        if (!ContainsLocked(action)) queue_.push_back(std::move(action));
        pending_ = true;
    }
    EnsureAgent();
}

void NextFrameCall::SavePrefs() {
    AddOneTimeCall(Engine::Action(&SaveNow));
}

bool NextFrameCall::Contains(const Engine::Action& action) {
    std::lock_guard lock(monitor_);
    return ContainsLocked(action);
}

bool NextFrameCall::ContainsLocked(const Engine::Action& action) {
    for (const auto& queued : queue_)
        if (queued == action) return true;
    return false;
}

void NextFrameCall::SaveNow() {
    Engine::PlayerPrefs::Save();
}

void NextFrameCall::EnsureAgent() {
    // An atomic flag is read here because this runs on whichever thread made the add.
    if (agentAlive_) return;
    if (std::this_thread::get_id() != mainThread_) {
        // Creating the agent touches engine objects; the action waits for the main thread.
        if (!warnedOffThread_.exchange(true))
            KormoDebugExtensions::Warning(KormoDebug::Game,
                                          "NextFrameCall.Add from another thread before NextFrameCall::Init: "
                                          "the action waits until the agent exists on the main thread");
        return;
    }
    try {
        CheckAgent();
    } catch (const std::exception& e) {
        // A failed creation does not lose the action: it stays queued, and the next add on the
        // main thread tries again.
        Utils::LogException(e, "NextFrameCall");
    }
}

void NextFrameCall::OnAgentAwake() {
    agentAlive_ = true;
    {
        // Both lists start with room for a few calls; a reset keeps what they grew to.
        std::lock_guard lock(monitor_);
        queue_.reserve(8);
        buffer_.reserve(8);
    }
}

void NextFrameCall::OnAgentDestroy() {
    agentAlive_ = false;
}

void NextFrameCall::Update() {
    Drain();
}

void NextFrameCall::Drain() {
    // Idle frames end here without taking the lock.
    if (!pending_) return;
    {
        std::lock_guard lock(monitor_);
        if (queue_.empty()) return;
        buffer_.insert(buffer_.end(), queue_.begin(), queue_.end());
        queue_.clear();
        pending_ = false;
    }
    // Runs unlocked over buffer_, which adds never touch. If A adds B while running, B lands in
    // queue_ and waits for the next update.
    for (const auto& action : buffer_) {
        try {
            action();
        } catch (...) {
            Utils::LogCurrentException("NextFrameCall");
        }
    }
    buffer_.clear();
}

}  // namespace Kormo
