// The renderer service: one backend at a time, either a window (SDL renderer with vsync)
// or an off-screen software surface that needs no display. Once started it draws every
// frame in the engine's Render phase: it clears the target to black, runs the draw
// passes of draw.h in order (the world's cameras and sprites are pass 0), and presents.
//
// A window presents a frame only when its picture differs from the last one presented
// (or the window was exposed or resized): a still screen costs no drawing. It composes its
// frames on a kept texture and, when only some drawing changed, redraws only the areas where
// it was or is, clipped, pixel for pixel as a whole redraw would (large changes, exposes
// and resizes redraw the whole frame); SDL's software renderer then shows only those areas.
// The window is
// made once, for the renderer chosen before it: the first accelerated one, or SDL's software
// renderer on an X11 desktop without a graphics device (OpenGL there would be a software
// rasteriser too, slower to start and dearer per frame).
// Off-screen, a run that needs only some pictures (a screenshot at the end) can skip the
// drawing of the other frames: logic, animation and sound run the same, only no pixels are made.
//
// Pixel coordinates here are those of draw.h: origin bottom-left, y up.
// Runtime::Reset shuts the backend down; start it again with Init.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"

struct SDL_Renderer;

namespace Engine {

struct RendererDef {
    bool headless = true;  // off-screen software surface; false opens a window
    int width = 1280;      // pixels, at least 1
    int height = 720;
    std::string title = "Professions";
    bool vsync = true;  // window only
    // Off-screen only: false draws only the frames asked for with RequestDraw (a window
    // always draws every frame). Screenshot and ReadPixel draw the current state first when
    // the last frame was not drawn, so they never read a stale picture.
    bool drawEveryFrame = true;
};

class Renderer {
public:
    // Starts a backend (replacing a running one) and hooks the frame's Render phase.
    // Returns false, with an error logged, when the backend cannot be made; nothing is
    // drawn then and the game still runs.
    static bool Init(const RendererDef& def);
    // Destroys the backend and every backend copy of textures; the images stay in memory.
    static void Shutdown();
    static bool IsReady();
    static bool headless();
    // Target size in pixels; the size given to Init (1280x720 before any Init).
    static int width();
    static int height();
    // Counts backends made in this process; backend copies belong to one generation.
    static std::uint64_t generation();

    // Draws one frame now. The Render phase calls it; call it yourself only outside the
    // engine's frame loop.
    static void RenderFrame();
    // Window: true when the last Render phase found the picture the same as the one last
    // presented, and so neither drew nor presented (the loop may wait for input then).
    static bool frameUnchanged();
    // Window: true when the last Render phase presented a change made only by drawing on
    // schedule (RenderTarget::SetOnSchedule), which changes again only when work falls due:
    // the loop may wait for that work as after an unchanged frame.
    static bool changeOnSchedule();
    // Window: the next Render phase redraws the whole frame and presents it, even an
    // unchanged one. Exposes and resizes of the window do this themselves.
    static void Invalidate();
    // The next Render phase draws even when drawEveryFrame is off (for a screenshot after it).
    static void RequestDraw();
    // Writes the last drawn frame as a PNG (a window first brings its kept frame up to the
    // state the game is in, and presents that with the next frame).
    // False, with an error logged, when there is no backend or the file cannot be written.
    static bool Screenshot(const std::string& path);
    // The colour of one pixel of the last frame (origin bottom-left); clear when outside
    // the target or without a backend.
    static Color ReadPixel(int x, int y);
    // Frames drawn since Init (frames whose drawing was skipped do not count).
    static std::int64_t framesDrawn();
    // Windows made in this process: one per window backend started.
    static int windowsCreated();

    // The seam of the immediate-mode overlay (engine/ui/immediate_gui.h): `draw` runs in
    // every drawn frame (and in those Screenshot and ReadPixel draw) after every draw pass,
    // so it is over everything; `release` runs with the renderer just before it is
    // destroyed. While one is set a window presents every frame. One at a time; an empty
    // `draw` removes it.
    struct NativeOverlay {
        std::function<void(SDL_Renderer*)> draw;
        std::function<void(SDL_Renderer*)> release;
    };
    static void SetNativeOverlay(NativeOverlay overlay);
    // The backend's SDL renderer; null without a backend.
    static SDL_Renderer* nativeRenderer();
};

// The renderer's place in the frame (the render phase, once Init succeeded) and its reset:
// the backend, the draw passes, the sprite and text caches.
struct ModuleDef;
ModuleDef RenderModule();

}  // namespace Engine
