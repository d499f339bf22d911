// The start-up hook table behind startup_hooks.h.
#include "framework/core/startup_hooks.h"

#include "framework/core/debug.h"
#include "framework/core/settings.h"

namespace Kormo {

void StartupHooks::Add(StartupPhase phase, std::string name, Hook hook) {
    hooks_.push_back({phase, std::move(name), std::move(hook)});
}

int StartupHooks::Run(StartupPhase phase) const {
    KormoSettings::Init();
    int completed = 0;
    for (const Entry& entry : hooks_) {
        if (entry.phase != phase || !entry.hook) continue;
        Utility::KormoDebugExtensions::Log(Utility::KormoDebug::Game, "Start-up hook " + entry.name);
        try {
            entry.hook();
            ++completed;
        } catch (...) {
            Utils::LogCurrentException("StartupHooks " + entry.name);
        }
    }
    return completed;
}

}  // namespace Kormo
