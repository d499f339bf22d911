// The canvas blocker behind canvas_blocker.h.
#include "framework/ui/canvas_blocker.h"

namespace Kormo {

Engine::ModuleDef CanvasBlocker::Module() {
    // Both events are static, so without this their subscribers would outlive a reset.
    return {.name = "ui.canvas_blocker", .reset = [] {
                OnCanvasLocked.Clear();
                OnClick.Clear();
            }};
}

void CanvasBlocker::OnEnable() {
    if (OnCanvasLocked) OnCanvasLocked.Invoke(true);
}

// Reports this one blocker only: no count is kept of others still enabled.
void CanvasBlocker::OnDisable() {
    if (OnCanvasLocked) OnCanvasLocked.Invoke(false);
}

void CanvasBlocker::OnPointerClick(Engine::PointerEventData& /*data*/) {
    if (OnClick) OnClick.Invoke();
}

}  // namespace Kormo
