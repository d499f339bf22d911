// The key listener: an agent that, every frame outside scene transitions, reports the
// listed keys that went down (the back key, Escape, from the start; Android's back key
// arrives as Escape). Every subscriber receives every listed key and filters for its own.
// The agent is enabled only while someone listens. Main thread only.
#pragma once

#include <list>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "framework/core/application_event_agent.h"
#include "framework/core/safe_event.h"
#include "framework/core/service_container.h"

namespace Kormo {

class KeyListener : public AgentObject<KeyListener> {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using KeyCallback = Engine::Delegate<void(Engine::KeyCode)>;

    // Subscribing creates and enables the agent; removing the last subscriber disables it.
    static EventAccess<KeyCallback> OnKeyPressed();
    // Lists `key` (once) and subscribes `on_pressed` when given.
    static void AddKey(Engine::KeyCode key, KeyCallback on_pressed = nullptr);
    // Unlists `key`; an empty list disables the agent.
    static void RemoveKey(Engine::KeyCode key);
    // The listed keys, in the order they are checked.
    static const std::list<Engine::KeyCode>& Keys() { return keys_to_check; }

    ENGINE_COMPONENT(KeyListener)
    void Update() override;

protected:
    void OnAgentAwake() override;

private:
    static void Subscribe(KeyCallback callback);
    static void Unsubscribe(const KeyCallback& callback);
    static void SetAgentEnabled(bool enabled);

    static inline SafeEvent<KeyCallback> on_key_pressed;
    static inline std::list<Engine::KeyCode> keys_to_check{Engine::KeyCode::Escape};
};

}  // namespace Kormo
