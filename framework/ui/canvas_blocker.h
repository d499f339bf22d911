// Kormo::CanvasBlocker: a scene object that tells whoever listens when it locks the canvas
// (enabled) or frees it (disabled), and when it is tapped. Nothing in the game listens
// today; the events are raised only when someone does. Main thread only.
#pragma once

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/core/typeregistry.h"
#include "engine/ui/event_system.h"
#include "framework/core/safe_event.h"

namespace Kormo {

class CanvasBlocker : public Engine::Component, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT(CanvasBlocker)

public:
    using Callback = Engine::Delegate<void(bool)>;
    using ActionCallback = Engine::Delegate<void()>;

    // Raised with true when a blocker is enabled and false when it is disabled.
    static inline SafeEvent<Callback> OnCanvasLocked;
    // Raised when a blocker is tapped.
    static inline SafeEvent<ActionCallback> OnClick;

    // The static events' module: Runtime::Reset forgets every subscriber.
    static Engine::ModuleDef Module();

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(Engine::PointerEventData& data) override;
};

}  // namespace Kormo
