// The tween library's start-up: makes the tweens follow the game pause. Pausing pauses
// exactly the tweens that were running; resuming plays only those again (tweens paused
// by the game before stay paused, tweens killed meanwhile are skipped). Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/tween/tween.h"

namespace Kormo::Initialize {

class TweenInit {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // Start-up hook after the first scene (guarded): subscribes OnPause to the game pause.
    static void InitDefault();
    // The game pause changed to `paused`.
    static void OnPause(bool paused);

private:
    // The tweens this class paused, until the resume; empty when none was running.
    static inline std::optional<std::vector<Engine::TweenHandle>> pausedTweens;
};

}  // namespace Kormo::Initialize
