// The application-event agent: the engine calls its component hooks, which raise the
// static safe events.
#include "framework/core/application_event_agent.h"

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"

namespace Kormo {

namespace {

// Subscribing and raising meet in three static events. A += on OnPause, OnFocus or OnQuit ends in
// Subscribe, which calls CheckAgent before adding the callback, and the agent's hooks later invoke
// the same event. The callbacks belong to the class, not to an agent instance, and stay until they
// are removed or the module's reset clears them.
template <class Callback>
void Subscribe(SafeEvent<Callback>& event, Callback callback) {
    ApplicationEventAgent::CheckAgent();
    event += std::move(callback);
}

}  // namespace

Engine::ModuleDef ApplicationEventAgent::Module() {
    return {.name = "core.application_events", .reset = [] {
                applicationPause.Clear();
                applicationFocus.Clear();
                applicationQuit.Clear();
            }};
}

EventAccess<ApplicationEventAgent::FlagCallback> ApplicationEventAgent::OnPause() {
    // The lambdas capture nothing, as EventAccess stores plain function pointers. Removing skips
    // CheckAgent, so unsubscribing does not create an agent.
    return {[](FlagCallback c) { Subscribe(applicationPause, std::move(c)); },
            [](const FlagCallback& c) { applicationPause -= c; }};
}

EventAccess<ApplicationEventAgent::FlagCallback> ApplicationEventAgent::OnFocus() {
    return {[](FlagCallback c) { Subscribe(applicationFocus, std::move(c)); },
            [](const FlagCallback& c) { applicationFocus -= c; }};
}

EventAccess<ApplicationEventAgent::QuitCallback> ApplicationEventAgent::OnQuit() {
    return {[](QuitCallback c) { Subscribe(applicationQuit, std::move(c)); },
            [](const QuitCallback& c) { applicationQuit -= c; }};
}

void ApplicationEventAgent::OnApplicationPause(bool paused) {
    applicationPause.Invoke(paused);
}

void ApplicationEventAgent::OnApplicationFocus(bool focused) {
    applicationFocus.Invoke(focused);
}

void ApplicationEventAgent::OnApplicationQuit() {
    // Subscribers run before the save, so preferences they write while quitting are included.
    applicationQuit.Invoke();
    // At once, not batched: there is no next frame after quitting.
    Engine::PlayerPrefs::Save();
}

}  // namespace Kormo
