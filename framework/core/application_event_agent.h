// The application's pause, focus and quit, re-raised as static safe events by one agent on
// the service container; quitting also saves the preferences. EventAccess is the
// `Event += callback` / `Event -= callback` form of the framework's static events, used
// where subscribing has a side effect (creating an agent, enabling it). Main thread only.
#pragma once

#include <utility>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "framework/core/safe_event.h"
#include "framework/core/service_container.h"

namespace Kormo {

// A static event's subscription point: += and -= forward to the owner's add and remove.
template <class Callback>
class EventAccess {
public:
    using Add = void (*)(Callback);
    using Remove = void (*)(const Callback&);

    EventAccess(Add add, Remove remove) : add_(add), remove_(remove) {}
    EventAccess& operator+=(Callback callback) {
        add_(std::move(callback));
        return *this;
    }
    EventAccess& operator-=(const Callback& callback) {
        remove_(callback);
        return *this;
    }

private:
    Add add_;
    Remove remove_;
};

class ApplicationEventAgent : public AgentObject<ApplicationEventAgent> {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using FlagCallback = Engine::Delegate<void(bool)>;
    using QuitCallback = Engine::Action;

    // The application went to the background (true) or came back (false). Subscribing
    // creates the service container and the agent when they do not exist.
    static EventAccess<FlagCallback> OnPause();
    // The application gained (true) or lost (false) the focus. Subscribing creates the agent.
    static EventAccess<FlagCallback> OnFocus();
    // The application quits; the preferences are saved right after the subscribers ran.
    static EventAccess<QuitCallback> OnQuit();

    ENGINE_COMPONENT(ApplicationEventAgent)
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    static inline SafeEvent<FlagCallback> applicationPause;
    static inline SafeEvent<FlagCallback> applicationFocus;
    static inline SafeEvent<QuitCallback> applicationQuit;
};

}  // namespace Kormo
