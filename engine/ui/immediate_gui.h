// Immediate-mode drawing for developer tools, through Dear ImGui: a tool adds a function
// that calls ImGui every frame, and what it draws is shown last, over everything, in the
// window and in off-screen pictures (screenshots) alike.
//
// Each frame, in the render phase just before the renderer draws, the module starts a new
// ImGui frame, runs the added functions (in the order they were added) and ends the frame;
// the renderer then draws it after every draw pass. The pointer comes from the engine's
// input (mouse, touch and input scripts alike); in a window the keyboard and typed text come
// from the window's events. Nothing is written to disk (no settings or log file).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/object.h"

namespace Engine {

class ImmediateGui {
public:
    using DrawFn = std::function<void()>;

    // Runs `draw` every frame between ImGui's NewFrame and Render until removed, or until
    // `owner` (when given) is destroyed. Returns a token for Remove.
    static std::uint64_t Add(Object* owner, DrawFn draw);
    static void Remove(std::uint64_t token);
    // Functions that will run in the next frame.
    static int count();

    // Builds one ImGui frame now; the module does it every frame in the render phase.
    static void BuildFrame();
    // Frames built since the last reset.
    static std::int64_t framesBuilt();
};

// Its place in the frame (the render phase, before the renderer) and its reset.
struct ModuleDef;
ModuleDef ImmediateGuiModule();

}  // namespace Engine
