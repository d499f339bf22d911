// The game's global pause: time scale 0, the audio listener paused and the pause event that
// the tween library, the pause panel and others follow. The application going to the
// background pauses the game only while the explicit game pause allows it and no full-screen
// advertisement is visible. Also the two pause buttons and the bridge through which the
// pause reaches the engine's audio listener and the audio groups' time-scale switch, without
// the framework linking to the audio layer. Main thread only.
#pragma once

#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/core/typeregistry.h"
#include "engine/routine/routine.h"
#include "framework/core/application_event_agent.h"
#include "framework/core/safe_event.h"
#include "framework/utility/click_handlers.h"

namespace Kormo {

namespace Utility {

// The listener pause goes to the engine's audio listener unless a test replaces the handler;
// the time-scale switch does nothing until the audio layer installs its handler. A handler
// that throws is ignored (logged on the Audio channel when it is on).
struct AudioCoreBridge {
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using Handler = std::function<void(bool)>;

    // How the audio groups follow the time scale (their HandleTimeScale flag).
    static void SetTimeScaleHandler(Handler handler);
    // Makes every audio group follow the time scale (true) or ignore it (false).
    static void ChangeHandleTimeScaleForAudio(bool handle);
    // How the audio listener is paused and resumed.
    static void SetListenerPauseHandler(Handler handler);
    // Pauses (true) or resumes the audio listener.
    static void SetListenerPause(bool paused);
    // The last state given to SetListenerPause.
    static bool ListenerPaused() { return listenerPaused_; }

private:
    static inline Handler timeScaleHandler_;
    static inline Handler listenerPauseHandler_ = &Engine::AudioListener::SetPause;
    static inline bool listenerPaused_ = false;
};

}  // namespace Utility

class PauseManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    using PauseCallback = Engine::Delegate<void(bool)>;

    // Raised with the new state on every change of the pause.
    static EventAccess<PauseCallback> OnPause();
    // Start-up hook after the first scene (guarded): follows the application pause.
    static void StaticAwake();
    static bool IsPaused() { return pauseState; }
    // Whether the application going to the background may pause the game.
    static bool IsAppPauseAllowed() { return allowAppPause; }
    // The explicit game pause: pausing locks out application pauses, resuming re-allows them.
    static void SetPause(bool pause);
    static void TogglePause() { SetPause(!pauseState); }

    // After every physics step while paused, sets the time scale back to 0; ends at the
    // first step after the pause ends.
    class UpdateTimeScale : public Engine::IEnumerator {
    public:
        bool MoveNext() override;
        Engine::YieldInstruction Current() const override { return waitForFixedUpdate; }

    private:
        Engine::YieldInstruction waitForFixedUpdate{Engine::WaitForFixedUpdate{}};
        bool started = false;
    };

private:
    static void OnApplicationPause(bool paused);
    static void ApplyState(bool newState);

    static inline SafeEvent<PauseCallback> pauseEvent;
    static inline bool pauseState = false;
    static inline bool allowAppPause = true;
    static inline Engine::Coroutine timeScaleRoutine;
};

// A tap sets the game pause to `pause`.
class PauseButton : public ButtonClickHandler {
    ENGINE_COMPONENT(PauseButton)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnButtonClick() override { PauseManager::SetPause(pause); }

    bool pause = true;
};

// A tap toggles the game pause.
class PauseToggleButton : public ButtonClickHandler {
    ENGINE_COMPONENT(PauseToggleButton)
    void OnButtonClick() override { PauseManager::TogglePause(); }
};

}  // namespace Kormo
