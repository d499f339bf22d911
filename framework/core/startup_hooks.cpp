// The start-up hook table behind startup_hooks.h.
#include "framework/core/startup_hooks.h"

#include <algorithm>

#include "framework/core/debug.h"
#include "framework/core/settings.h"

namespace Kormo {

// Both phases share one vector in the order of adding. A run walks the vector and filters by
// phase, so position alone decides the order within a phase.
void StartupHooks::Add(StartupPhase phase, std::string name, Hook hook) {
    hooks_.push_back({phase, std::move(name), std::move(hook)});
}

bool StartupHooks::Move(std::string_view name, StartupPhase phase) {
    // Of several hooks with the same name, only the first in the table is moved.
    const auto it = std::ranges::find(hooks_, name, &Entry::name);
    if (it == hooks_.end()) return false;
    // Moved out first, because erase destroys the element and invalidates `it`.
    Entry moved = std::move(*it);
    hooks_.erase(it);
    moved.phase = phase;
    hooks_.push_back(std::move(moved));
    return true;
}

int StartupHooks::Run(StartupPhase phase) const {
    KormoSettings::Init();
    int completed = 0;
    for (const Entry& entry : hooks_) {
        if (entry.phase != phase || !entry.hook) continue;
        Utility::KormoDebugExtensions::Log(Utility::KormoDebug::Game, "Start-up hook " + entry.name);
        try {
            entry.hook();
            // Reached only when the hook returned, so one that threw is not counted.
            ++completed;
        } catch (...) {
            Utils::LogCurrentException("StartupHooks " + entry.name);
        }
    }
    return completed;
}

}  // namespace Kormo
