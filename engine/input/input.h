// Player input as the game reads it: one pointer stream for mouse and touch, keys and
// mouse buttons pressed this frame, and a way for tests and scripts to feed it.
//
// Screen space: pixels with the origin at the BOTTOM-LEFT of the window and y up (the
// same space as the draw API and the user interface). A pixel's row r from the top of
// the window is y = ScreenHeight() - 1 - r.
//
// Events arrive from the SDL pump, an input script or Simulate* calls and are queued;
// the Input frame phase applies the queue once per frame, so "down this frame" holds
// for exactly one frame. The mouse is pointer kMousePointerId; fingers are pointers 0,
// 1, ... in the order they touched. The first pressed pointer also acts as mouse button 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

enum class KeyCode {
    None,
    // The Android back key arrives as Escape.
    Escape,
    Return,
    Space,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Delete,
    Home,
    End,
    Count
};

// "Escape", "Space", "A", "Alpha1", "F5" ... (case-insensitive); KeyCode::None when unknown.
KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode key);

enum class PointerPhase { Down, Move, Up };

// One change of one pointer, in screen pixels.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    Vector2 position;
    int pointerId = -1;
    // 0 left (and every touch), 1 right, 2 middle.
    int button = 0;
};

class Input {
public:
    static constexpr int kMousePointerId = -1;

    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool anyKeyDown();

    // Button 0 left (or the primary touch), 1 right, 2 middle; other numbers read false.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    // The last position of the mouse or the primary touch, z = 0.
    static Vector3 mousePosition();
    // Fingers on the screen now (the mouse does not count).
    static int touchCount();

    // This frame's pointer changes in the order they happened (the event system reads these).
    static const std::vector<PointerEvent>& PointerEvents();
    // The text typed this frame (UTF-8, from the system's text input; keys that type nothing,
    // such as Backspace, arrive as keys only).
    static const std::string& inputString();
    // The mouse wheel's movement this frame: x right, y away from the user (up), in steps.
    static Vector2 mouseScrollDelta();

    // Queue events for the next Input phase, as the device would.
    static void SimulatePointerDown(Vector2 position, int pointerId = kMousePointerId, int button = 0);
    static void SimulatePointerMove(Vector2 position, int pointerId = kMousePointerId);
    static void SimulatePointerUp(Vector2 position, int pointerId = kMousePointerId, int button = 0);
    static void SimulateKeyDown(KeyCode key);
    static void SimulateKeyUp(KeyCode key);
    static void SimulateText(std::string_view utf8);
    static void SimulateScroll(Vector2 delta);

    // Polls SDL's events (a no-op until SDL's event subsystem runs): pointers and keys go to
    // the queue, a quit event asks the runtime to quit, window focus and minimise become
    // application focus and pause events, a resize sets Platform's screen size. The input
    // module calls it in FramePhase::Input at PhaseOrder::SdlEvents once InstallSdlPump ran.
    static void PumpSdlEvents();
    // Turns the pump on until the next Runtime::Reset (a window does; headless runs do not).
    static void InstallSdlPump();
    // Forgets every pressed key, pointer and queued event.
    static void Reset();
};

// Input's place in the frame (the window's events, then the frame's input state) and its reset.
struct ModuleDef;
ModuleDef InputModule();

}  // namespace Engine
