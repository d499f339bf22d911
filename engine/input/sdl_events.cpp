// The SDL side of input: turns SDL's mouse, touch, key and window events into the
// engine's pointer stream, keys and application events.
#include <SDL.h>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"

namespace Engine {
namespace {

// Drains SDL's event queue and routes what it knows by kind: input goes through the Simulate*
// calls into the queue that tests and scripts also feed, while quit, focus, pause and size changes
// call Runtime or Platform at once. Helpers translate scancodes, window pixels, touch positions
// and button numbers before anything is queued. The finger slots are the state kept between pumps:
// a touch takes one when it goes down, is looked up while it moves and frees it when it lifts.
// Positions are converted as events are read, so they depend on Platform's screen size at that
// moment.
KeyCode FromScancode(SDL_Scancode code) {
    // The offset arithmetic needs both enums to keep A to Z contiguous and in the same order:
    // SDL_SCANCODE_C is 2 past A, so it lands on KeyCode::C. Reordering KeyCode breaks this
    // without a compile error.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code - SDL_SCANCODE_A));
    // SDL places 0 after 9, while KeyCode places Alpha0 before Alpha1, so this range starts at 1
    // and the switch below handles 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return KeyCode::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        default:
            return KeyCode::None;
    }
}

// SDL counts rows from the top; the engine's screen space has y up from the bottom.
Vector2 FromWindowPixels(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(Platform::ScreenHeight() - 1 - y)};
}

// SDL reports touches as fractions of the window, from 0 to 1 with y down. In an 800 x 600 window,
// (0.25, 0.25) becomes x = 200 and y = 0.75 * 600 = 450.
Vector2 FromTouch(float x, float y) {
    return {x * static_cast<float>(Platform::ScreenWidth()),
            (1.f - y) * static_cast<float>(Platform::ScreenHeight())};
}

// Returns -1 for buttons the engine has no number for, such as the side buttons; the pump drops
// those events.
int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// SDL numbers fingers with large ids; the engine wants small ones that stay while held.
struct FingerSlots {
    static constexpr int kCount = 10;
    SDL_FingerID finger[kCount] = {};
    // Kept apart from the ids because a zeroed entry in finger would otherwise match a real finger
    // whose id is 0.
    bool used[kCount] = {};

    // Gives a finger the lowest free slot, or the one it already holds. With two fingers in slots
    // 0 and 1, lifting the first and touching again reuses 0 while the other finger stays 1.
    int Acquire(SDL_FingerID id) {
        if (int held = Find(id); held >= 0) return held;
        for (int i = 0; i < kCount; ++i)
            if (!used[i]) {
                used[i] = true;
                finger[i] = id;
                return i;
            }
        return kCount - 1;
    }
    int Find(SDL_FingerID id) const {
        for (int i = 0; i < kCount; ++i)
            if (used[i] && finger[i] == id) return i;
        return -1;
    }
    // The old id stays in finger; Find ignores it because used is false.
    void Release(int slot) {
        if (slot >= 0 && slot < kCount) used[slot] = false;
    }
};

FingerSlots& Fingers() {
    static FingerSlots slots;
    return slots;
}

void HandleWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Runtime::SendApplicationFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Runtime::SendApplicationFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Runtime::SendApplicationPause(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Runtime::SendApplicationPause(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Takes effect at once, so mouse and touch events later in the same drain are
            // converted with the new size.
            Platform::SetScreenSize(w.data1, w.data2);
            break;
        default:
            break;
    }
}

}  // namespace

void Input::PumpSdlEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Runtime::RequestQuit();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                Runtime::SendApplicationPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                Runtime::SendApplicationPause(false);
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(e.window);
                break;
            case SDL_KEYDOWN:
                // SDL repeats the down event while a key is held; only the first one is a press.
                if (!e.key.repeat) SimulateKeyDown(FromScancode(e.key.keysym.scancode));
                break;
            case SDL_KEYUP:
                SimulateKeyUp(FromScancode(e.key.keysym.scancode));
                break;
            case SDL_TEXTINPUT:
                SimulateText(e.text.text);
                break;
            case SDL_MOUSEWHEEL: {
                // A flipped wheel reports both axes negated, so a y of -1 becomes +1 here and up
                // stays positive.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                SimulateScroll({static_cast<float>(e.wheel.x) * flip, static_cast<float>(e.wheel.y) * flip});
                break;
            }
            // Touches arrive twice, as fingers and as a synthetic mouse; the fingers are kept.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int button = MouseButton(e.button.button);
                if (button < 0) break;
                Vector2 p = FromWindowPixels(e.button.x, e.button.y);
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    SimulatePointerDown(p, kMousePointerId, button);
                else
                    SimulatePointerUp(p, kMousePointerId, button);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    SimulatePointerMove(FromWindowPixels(e.motion.x, e.motion.y), kMousePointerId);
                break;
            case SDL_FINGERDOWN:
                SimulatePointerDown(FromTouch(e.tfinger.x, e.tfinger.y),
                                    Fingers().Acquire(e.tfinger.fingerId));
                break;
            case SDL_FINGERMOTION:
                // A finger that holds no slot has no pointer to move, so its motion is dropped.
                if (int id = Fingers().Find(e.tfinger.fingerId); id >= 0)
                    SimulatePointerMove(FromTouch(e.tfinger.x, e.tfinger.y), id);
                break;
            case SDL_FINGERUP:
                if (int id = Fingers().Find(e.tfinger.fingerId); id >= 0) {
                    // The up is queued under the slot's number before the slot is freed, so a new
                    // finger that reuses the number later in this drain queues its down after this
                    // up.
                    SimulatePointerUp(FromTouch(e.tfinger.x, e.tfinger.y), id);
                    Fingers().Release(id);
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace Engine
