// The global pause behind pause_manager.h.
#include "framework/utility/pause_manager.h"

#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/awake_static.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace Utility {

namespace {

// Skips an empty handler and lets no exception out. ApplyState depends on this: it pauses the
// listener before it raises pauseEvent, so an escaping exception would leave the subscribers
// unaware of a pause state that has already changed.
void CallIgnoringFailure(const AudioCoreBridge::Handler& handler, bool value, std::string_view what) {
    if (!handler) return;
    try {
        handler(value);
    } catch (const std::exception& e) {
        KormoDebugExtensions::Log(
            KormoDebug::Audio, std::string("AudioCoreBridge ") + std::string(what) + " ignored: " + e.what());
    } catch (...) {
        KormoDebugExtensions::Log(KormoDebug::Audio,
                                  std::string("AudioCoreBridge ") + std::string(what) + " ignored");
    }
}

}  // namespace

Engine::ModuleDef AudioCoreBridge::Module() {
    return {.name = "core.audio_core_bridge", .reset = [] {
                timeScaleHandler_ = nullptr;
                // Matches the field's initial value in the header; a null handler here would make
                // listener pauses do nothing after a reset.
                listenerPauseHandler_ = &Engine::AudioListener::SetPause;
                listenerPaused_ = false;
            }};
}

void AudioCoreBridge::SetTimeScaleHandler(Handler handler) {
    timeScaleHandler_ = std::move(handler);
}

void AudioCoreBridge::ChangeHandleTimeScaleForAudio(bool handle) {
    CallIgnoringFailure(timeScaleHandler_, handle, "HandleTimeScale");
}

void AudioCoreBridge::SetListenerPauseHandler(Handler handler) {
    listenerPauseHandler_ = std::move(handler);
}

void AudioCoreBridge::SetListenerPause(bool paused) {
    // Recorded before the handler runs, so ListenerPaused reports the requested state even when
    // the handler is empty or throws.
    listenerPaused_ = paused;
    CallIgnoringFailure(listenerPauseHandler_, paused, "listener pause");
}

}  // namespace Utility

Engine::ModuleDef PauseManager::Module() {
    return {.name = "core.pause_manager", .reset = [] {
                // The fields are written directly, not through ApplyState, so a reset raises no
                // event and leaves the time scale and the listener as they are.
                pauseEvent.Clear();
                pauseState = false;
                allowAppPause = true;
                timeScaleRoutine = {};
            }};
}

EventAccess<PauseManager::PauseCallback> PauseManager::OnPause() {
    return {[](PauseCallback c) { pauseEvent += std::move(c); },
            [](const PauseCallback& c) { pauseEvent -= c; }};
}

void PauseManager::StaticAwake() {
    AwakeStatic::Done(typeid(PauseManager));
    ApplicationEventAgent::OnPause() += &PauseManager::OnApplicationPause;
}

void PauseManager::SetPause(bool pause) {
    // The two are equal only when the request changes the lock. From the initial true,
    // SetPause(true) sets it to false, a repeated SetPause(true) skips the block, and
    // SetPause(false) sets it back to true. The lock also changes when the game is already paused
    // by the application, so the return to the foreground then no longer resumes it.
    if (allowAppPause == pause) {
        allowAppPause = !pause;
        KormoDebugExtensions::Log(KormoDebug::SceneLoader,
                                  std::string("App pause ") + (pause ? "locked" : "unlocked"));
    }
    ApplyState(pause);
}

void PauseManager::OnApplicationPause(bool paused) {
    // Applies in both directions: an explicit pause also survives the application's resume.
    if (!allowAppPause || ADS::Core::AdsInterop::isFullscreenAdVisible()) return;
    KormoDebugExtensions::Log(KormoDebug::SceneLoader,
                              std::string("Application pause ") + (paused ? "on" : "off"));
    ApplyState(paused);
}

void PauseManager::ApplyState(bool newState) {
    if (newState == pauseState) return;
    // Stored before the event is raised, so a subscriber that asks IsPaused gets the new state.
    pauseState = newState;
    Engine::Time::SetTimeScale(newState ? 0.f : 1.f);
    Utility::AudioCoreBridge::SetListenerPause(newState);
    // One routine is enough: a pause that ends and starts again before the next physics
    // step finds the previous routine still running.
    if (newState && !timeScaleRoutine.IsRunning())
        timeScaleRoutine = CoroutineHandler::Start(std::make_unique<UpdateTimeScale>());
    // Comes last, so subscribers find the time scale and the listener already switched.
    pauseEvent.Invoke(newState);
}

bool PauseManager::UpdateTimeScale::MoveNext() {
    // The first call only yields, which puts the first check after a physics step.
    if (!started) {
        started = true;
        return true;
    }
    // Must precede the write below, or the time scale of 1 set on resuming would be overwritten
    // with 0.
    if (!pauseState) return false;
    Engine::Time::SetTimeScale(0.f);
    return true;
}

void PauseButton::VisitFields(Engine::FieldVisitor& visitor) {
    ButtonClickHandler::VisitFields(visitor);
    visitor.Field("pause", pause);
}

}  // namespace Kormo
