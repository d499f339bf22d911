// The start-up hook table. Within a phase no hook relies on another; the order is
// fixed here so that every run of the game starts the same way.
#include "app/startup.h"

#include "framework/core/next_frame_call.h"

namespace Professions {

Kormo::StartupHooks MakeStartupHooks() {
    using Kormo::StartupPhase;
    Kormo::StartupHooks hooks;
    // The next-frame queue's agent must exist on the main thread before any other
    // thread can hand it work.
    hooks.Add(StartupPhase::BeforeFirstScene, "NextFrameCall.Init", [] { Kormo::NextFrameCall::Init(); });
    return hooks;
}

}  // namespace Professions
