// The frame loop and the application's lifetime events.
//
// One frame, in this order (RunFrame):
//   1. Input         poll input and application events (phase handlers)
//   2. Starts        Start for components enabled since the last frame
//      Fixed steps   for the scaled time that has passed: FixedStep handlers (physics,
//                    trigger pass), then FixedUpdate of components, then
//                    AfterFixedUpdate handlers (routines waiting for the fixed step)
//   3. Updates       Start for components enabled during the fixed steps, then Update
//                    in execution order (lower first; equal orders in the order first enabled)
//   4. Routines      phase handlers (the routine scheduler)
//   5. Tweens        phase handlers (tweens and delayed calls)
//   6. Late updates  LateUpdate of components
//   7. Scene loads   reading and activation of asynchronous scene loads and unloads
//   8. Render        phase handlers (the renderer)
//   9. End of frame  phase handlers (routines waiting for the end of the frame)
//  10. Destruction   objects and components destroyed this frame, and delayed destroys due
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/time.h"

namespace Engine {

class Component;

enum class FramePhase { Input, FixedStep, AfterFixedUpdate, Routines, Tweens, Render, EndOfFrame };

class Runtime {
public:
    using Handler = std::function<void()>;

    // Replaces the clock (the runtime owns it); the default is a real clock.
    static void SetClock(std::unique_ptr<Clock> clock);
    static Clock& GetClock();

    // One frame with the clock's delta.
    static void RunFrame();
    // One frame with the given unscaled delta in seconds.
    static void RunFrame(double unscaledDelta);

    // Module hooks into the frame; lower `order` runs first within a phase.
    static std::uint64_t AddPhaseHandler(FramePhase phase, Handler handler, int order = 0);
    static void RemovePhaseHandler(std::uint64_t token);

    // Static services register how to reset themselves; Reset() runs them in reverse order.
    static void AddResetHandler(Handler handler);
    // Called for every component just before it is freed, after its OnDestroy, so that
    // services drop work bound to it (routines hosted on it) while it is still whole.
    // Kept across Reset, like reset handlers.
    static void AddDestroyListener(std::function<void(Component&)> listener);
    // Destroys every scene and object and resets time and every registered service.
    static void Reset();

    // Application events, sent to every active component.
    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    // Sends OnApplicationQuit once and marks the application as quitting.
    static void SendApplicationQuit();
    static bool isQuitting() { return quitting_; }

    // Asks the main loop to stop after this frame.
    static void RequestQuit() { quitRequested_ = true; }
    static bool quitRequested() { return quitRequested_; }

private:
    static inline bool quitting_ = false;
    static inline bool quitRequested_ = false;
};

}  // namespace Engine
