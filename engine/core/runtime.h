// The frame loop, the module table it reads, and the application's lifetime events.
//
// One frame, in this order (RunFrame):
//   1. Input         poll input and application events (Input steps)
//   2. Starts        Start for components enabled since the last frame
//      Fixed steps   for the scaled time that has passed: FixedStep steps (physics,
//                    trigger pass), then FixedUpdate of components, then
//                    AfterFixedUpdate steps (routines waiting for the fixed step)
//   3. Updates       Start for components enabled during the fixed steps, then Update
//                    in execution order (lower first; equal orders in the order first enabled)
//   4. Routines      Routines steps (the routine scheduler)
//   5. Tweens        Tweens steps (tweens and delayed calls)
//   6. Late updates  LateUpdate of components
//   7. Scene loads   reading and activation of asynchronous scene loads and unloads
//   8. Render        Render steps (the camera brain places the camera, then the renderer)
//   9. End of frame  EndOfFrame steps (routines waiting for the end of the frame)
//  10. Destruction   objects and components destroyed this frame, and delayed destroys due
//
// Within a phase, steps run by PhaseOrder below (lower first). Two modules may not share an
// order in one phase: InstallModules refuses the second, so no order depends on which
// module happened to be installed first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/time.h"

namespace Engine {

class Object;

enum class FramePhase { Input, FixedStep, AfterFixedUpdate, Routines, Tweens, Render, EndOfFrame };

// The order of the steps within each phase; the frame order above says when each phase runs.
namespace PhaseOrder {
// Input: a playing input script feeds the frame first, then the window's events are read,
// then the input state takes everything queued, then finished transfers call back, and
// pointer events go to the UI and the colliders last, once the frame's input is complete.
inline constexpr int InputScript = -20;
inline constexpr int SdlEvents = -10;
inline constexpr int InputState = 0;
inline constexpr int Http = 50;
// Input: the advertising stand-in delivers its notifications once the transfers have called back.
inline constexpr int AdMediation = 60;
inline constexpr int EventSystem = 100;
// One step each in the other phases.
inline constexpr int Physics = 0;  // FixedStep: bodies, the step, the trigger pass, contacts
inline constexpr int RoutinesAfterFixedUpdate = 0;
inline constexpr int Routines = 0;
inline constexpr int Tweens = 0;
// After the tweens: delayed calls by name, state machines, skeletons, followers, particles.
inline constexpr int Animation = 10;
inline constexpr int Renderer = 0;
// Render: the camera brain places the real camera before the renderer draws.
inline constexpr int VirtualCameras = -10;
// Render: the developer tools' immediate-mode frame is built, then drawn last by the renderer.
inline constexpr int ImmediateGui = -5;
// Render: the audio mix follows the picture (the frame's sound is rendered after its drawing).
inline constexpr int Audio = 10;
inline constexpr int RoutinesEndOfFrame = 0;
}  // namespace PhaseOrder

// A module's place in one phase: `run` is called every frame in that phase, so it returns at
// once when the module has nothing to do.
struct PhaseStep {
    FramePhase phase;
    int order;
    void (*run)();
};

// One declaration per module: the phases it joins, how Runtime::Reset restores its state, and
// what it drops when an object or component is destroyed. `destroyed` is called once per
// object, when its end is decided (Destroy when it falls due, DestroyImmediate, a scene
// unload), for each component and then each game object of the hierarchy, before OnDisable
// and OnDestroy and while everything is whole. Work created afterwards for an object on its
// way out is the module's to refuse (a tween dies at once, a routine after its first step).
struct ModuleDef {
    std::string_view name;
    std::vector<PhaseStep> phases;
    void (*reset)() = nullptr;
    void (*destroyed)(Object&) = nullptr;
    // Seconds of unscaled time until the module next needs a frame: 0 when it needs the next
    // one (something of it moves or polls), infinity when nothing of it is pending. Null: the
    // module never needs a frame of its own (its steps only answer input or other modules).
    double (*secondsUntilDue)() = nullptr;
};

// Unscaled seconds until scaled time has advanced by `scaledSeconds` at the present time
// scale (0 when already due, infinity when time stands still).
double UnscaledSecondsFor(double scaledSeconds);

// The core's own services (resources, the build list and content loader, preferences,
// random numbers, the captured log); the frame loop itself needs no declaration.
ModuleDef CoreModule();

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

    // Adds modules to the table, in the order given; the composition root installs each
    // layer's list once at start (the engine's before the layers above). A module already in
    // the table (by name) is skipped, so installing a list again does nothing. A step that
    // takes an order another module holds in the same phase is refused with an error.
    static void InstallModules(std::span<const ModuleDef> modules);
    // The names of the installed modules joining `phase`, in the order they run.
    static std::vector<std::string_view> PhaseModules(FramePhase phase);

    // A handler for one test, run after the module steps of the same order; Reset drops it.
    static std::uint64_t AddTestPhaseHandler(FramePhase phase, Handler handler, int order = 0);
    static void RemoveTestPhaseHandler(std::uint64_t token);

    // Unscaled seconds until the soonest work falls due: the modules' (secondsUntilDue),
    // components waiting for Start, delayed destroys and scene loads. A still window may wait
    // this long for input before the next frame; 0 means the next frame is needed at once.
    static double SecondsUntilDue();
    // The module whose work falls due soonest ("" when none is pending): what keeps a window awake.
    static std::string_view SoonestDueModule();

    // Tells every module that `object` is being destroyed (World's destroy path calls it once
    // per object, when the object is marked for destruction).
    static void NotifyDestroyed(Object& object);
    // Destroys every scene and object, resets time, and runs every module's reset, in the
    // reverse of the installation order (the layers above first). The table itself stays.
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
