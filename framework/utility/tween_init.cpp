// The tween library's start-up behind tween_init.h.
#include "framework/utility/tween_init.h"

#include <typeinfo>

#include "engine/core/runtime.h"
#include "framework/core/awake_static.h"
#include "framework/utility/pause_manager.h"

namespace Kormo::Initialize {

Engine::ModuleDef TweenInit::Module() {
    return {.name = "core.tween_init", .reset = [] { pausedTweens.reset(); }};
}

void TweenInit::InitDefault() {
    AwakeStatic::Done(typeid(TweenInit));
    PauseManager::OnPause() += &TweenInit::OnPause;
}

void TweenInit::OnPause(bool paused) {
    if (paused) {
        // PauseAll returns exactly the tweens that were playing, so the ones paused
        // before the game pause are never among those resumed.
        std::vector<Engine::TweenHandle> nowPaused = Engine::Tween::PauseAll();
        if (!nowPaused.empty()) pausedTweens = std::move(nowPaused);
        return;
    }
    if (!pausedTweens) return;
    // Play skips the tweens killed during the pause.
    Engine::Tween::Play(*pausedTweens);
    pausedTweens.reset();
}

}  // namespace Kormo::Initialize
