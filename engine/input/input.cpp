// The input state behind input.h: a queue of device events applied once per frame in
// the Input phase, and the per-frame key and button edges derived from it.
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "engine/core/runtime.h"

namespace Engine {
namespace {

// Turns device events into input state that holds still for a whole frame. The Simulate calls only
// queue events. BeginFrame, which follows the SDL pump in the Input phase, clears the last frame's
// edges, takes the queue and applies it in order of arrival. ApplyKey and ApplyPointer update the
// held states, which last across frames, and the down and up edges, which last for one. The
// getters read this shared state, so an event queued after BeginFrame shows up in the next frame.
constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kButtonCount = 3;

// A key event leaves kind at its default, Pointer, and is marked by isKey, so BeginFrame must test
// isKey before it falls back to the pointer.
struct QueuedEvent {
    enum class Kind : std::uint8_t { Pointer, Key, Text, Scroll };
    Kind kind = Kind::Pointer;
    bool isKey = false;
    KeyCode key = KeyCode::None;
    bool keyDown = false;
    PointerEvent pointer;
    std::string text;
    Vector2 scroll;
};

struct InputState {
    std::vector<QueuedEvent> queue;
    std::vector<PointerEvent> frameEvents;
    std::string frameText;
    Vector2 frameScroll;
    // A press and release within one frame set both down and up while held ends false, so a short
    // tap is not lost.
    std::array<bool, kKeyCount> held{}, down{}, up{};
    std::array<bool, kButtonCount> buttonHeld{}, buttonDown{}, buttonUp{};
    Vector2 mousePosition;
    // Fingers on the screen, in the order they touched; the first one drives button 0.
    std::vector<int> touches;
    bool sdlPump = false;  // InstallSdlPump was called since the last reset
};

InputState& State() {
    static InputState state;
    return state;
}

// Indexed by the KeyCode value, so the names must follow the enum's order. Too many names fail to
// compile, but too few would leave empty ones at the end.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "None",      "Escape", "Return", "Space",  "Backspace", "Tab",    "LeftArrow", "RightArrow", "UpArrow",
    "DownArrow", "A",      "B",      "C",      "D",         "E",      "F",         "G",          "H",
    "I",         "J",      "K",      "L",      "M",         "N",      "O",         "P",          "Q",
    "R",         "S",      "T",      "U",      "V",         "W",      "X",         "Y",          "Z",
    "Alpha0",    "Alpha1", "Alpha2", "Alpha3", "Alpha4",    "Alpha5", "Alpha6",    "Alpha7",     "Alpha8",
    "Alpha9",    "F1",     "F2",     "F3",     "F4",        "F5",     "F6",        "F7",         "F8",
    "F9",        "F10",    "F11",    "F12",    "Delete",    "Home",   "End"};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Comparing sizes first keeps std::equal from reading past the end of b. The casts are needed
    // because std::tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int KeyIndex(KeyCode key) {
    int i = static_cast<int>(key);
    // Index 0, "None", is refused like a value out of range, so the getters answer false for it
    // and ApplyKey ignores it.
    return i > 0 && i < kKeyCount ? i : -1;
}

void ApplyPointer(InputState& s, const PointerEvent& e) {
    const bool isMouse = e.pointerId == Input::kMousePointerId;
    bool drivesButton = isMouse;
    if (!isMouse) {
        auto it = std::find(s.touches.begin(), s.touches.end(), e.pointerId);
        if (e.phase == PointerPhase::Down && it == s.touches.end()) {
            s.touches.push_back(e.pointerId);
            // push_back may have moved the storage, so the iterator is taken anew.
            it = s.touches.end() - 1;
        }
        if (it == s.touches.end()) return;  // a move or release of a finger we never saw go down
        // Must be read before the erase below. With touches {5, 7}, the release of 5 lifts the
        // button and makes 7 the first. Finger 7 then moves the position, but its own release
        // finds the button not held and makes no second up edge.
        drivesButton = it == s.touches.begin();
        if (e.phase == PointerPhase::Up) s.touches.erase(it);
    }
    if (drivesButton || (isMouse && s.touches.empty())) s.mousePosition = e.position;
    // Recorded before the button check, so later fingers and buttons outside 0 to 2 still reach
    // PointerEvents() though they change no button state.
    s.frameEvents.push_back(e);
    if (!drivesButton || e.button < 0 || e.button >= kButtonCount) return;
    const auto b = static_cast<std::size_t>(e.button);
    // Edges come from changes of the held state: a repeated Down gives no new edge, and a Move
    // matches neither branch.
    if (e.phase == PointerPhase::Down && !s.buttonHeld[b]) {
        s.buttonHeld[b] = true;
        s.buttonDown[b] = true;
    } else if (e.phase == PointerPhase::Up && s.buttonHeld[b]) {
        s.buttonHeld[b] = false;
        s.buttonUp[b] = true;
    }
}

void ApplyKey(InputState& s, KeyCode key, bool pressed) {
    int i = KeyIndex(key);
    if (i < 0) return;
    auto k = static_cast<std::size_t>(i);
    // A key repeat arrives as another press while held and is ignored. Likewise a release without
    // a press gives no up edge.
    if (pressed && !s.held[k]) {
        s.held[k] = true;
        s.down[k] = true;
    } else if (!pressed && s.held[k]) {
        s.held[k] = false;
        s.up[k] = true;
    }
}

void BeginFrame() {
    auto& s = State();
    // Only per-frame values are cleared here. Held keys, held buttons and touches last until their
    // release.
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    s.frameEvents.clear();
    s.frameText.clear();
    s.frameScroll = {};
    // Swap first: applying cannot queue more, but a handler reading the queue must not see it half done.
    std::vector<QueuedEvent> queue;
    queue.swap(s.queue);
    // Order matters for the held state: press then release leaves a key up, while release then
    // press of a held key leaves it held. Both edges are set either way.
    for (const auto& e : queue) {
        if (e.kind == QueuedEvent::Kind::Text)
            s.frameText += e.text;
        else if (e.kind == QueuedEvent::Kind::Scroll)
            s.frameScroll += e.scroll;
        else if (e.isKey)
            ApplyKey(s, e.key, e.keyDown);
        else
            ApplyPointer(s, e.pointer);
    }
}

void Queue(QueuedEvent e) {
    State().queue.push_back(std::move(e));
}

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    // Starts at 1 because None is also the answer for an unknown name. Case is ignored, so
    // "escape" finds index 1.
    for (int i = 1; i < kKeyCount; ++i)
        if (EqualsIgnoreCase(kKeyNames[static_cast<std::size_t>(i)], name)) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCount ? kKeyNames[static_cast<std::size_t>(i)] : "None";
}

bool Input::GetKeyDown(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && State().down[static_cast<std::size_t>(i)];
}
bool Input::GetKeyUp(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && State().up[static_cast<std::size_t>(i)];
}
bool Input::GetKey(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && State().held[static_cast<std::size_t>(i)];
}
bool Input::anyKeyDown() {
    const auto& s = State();
    // Mouse buttons and the first finger count as well. A key still held from an earlier frame
    // does not.
    return std::find(s.down.begin(), s.down.end(), true) != s.down.end() ||
           std::find(s.buttonDown.begin(), s.buttonDown.end(), true) != s.buttonDown.end();
}

bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kButtonCount && State().buttonDown[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kButtonCount && State().buttonUp[static_cast<std::size_t>(button)];
}
bool Input::GetMouseButton(int button) {
    return button >= 0 && button < kButtonCount && State().buttonHeld[static_cast<std::size_t>(button)];
}
Vector3 Input::mousePosition() {
    return State().mousePosition;
}
int Input::touchCount() {
    return static_cast<int>(State().touches.size());
}
// The reference stays usable, but BeginFrame replaces the contents, so copy the events that must
// outlast the frame.
const std::vector<PointerEvent>& Input::PointerEvents() {
    return State().frameEvents;
}
const std::string& Input::inputString() {
    return State().frameText;
}
Vector2 Input::mouseScrollDelta() {
    return State().frameScroll;
}

void Input::SimulatePointerDown(Vector2 position, int pointerId, int button) {
    Queue({.pointer = {PointerPhase::Down, position, pointerId, button}});
}
void Input::SimulatePointerMove(Vector2 position, int pointerId) {
    // The button value 0 is a filler, since a Move changes no button.
    Queue({.pointer = {PointerPhase::Move, position, pointerId, 0}});
}
void Input::SimulatePointerUp(Vector2 position, int pointerId, int button) {
    Queue({.pointer = {PointerPhase::Up, position, pointerId, button}});
}
void Input::SimulateKeyDown(KeyCode key) {
    Queue({.isKey = true, .key = key, .keyDown = true});
}
void Input::SimulateKeyUp(KeyCode key) {
    Queue({.isKey = true, .key = key, .keyDown = false});
}
void Input::SimulateText(std::string_view utf8) {
    if (!utf8.empty()) Queue({.kind = QueuedEvent::Kind::Text, .text = std::string(utf8)});
}
void Input::SimulateScroll(Vector2 delta) {
    Queue({.kind = QueuedEvent::Kind::Scroll, .scroll = delta});
}

void Input::InstallSdlPump() {
    // Only sets a flag, which the phase step below reads each frame.
    State().sdlPump = true;
}

ModuleDef InputModule() {
    return {.name = "input",
            .phases = {{FramePhase::Input, PhaseOrder::SdlEvents,
                        [] {
                            if (State().sdlPump) Input::PumpSdlEvents();
                        }},
                       {FramePhase::Input, PhaseOrder::InputState, BeginFrame}},
            .reset = [] {
                Input::Reset();
                // Input::Reset() leaves this flag alone, so a direct call to it clears the input
                // but keeps the pump running.
                State().sdlPump = false;
            }};
}

void Input::Reset() {
    auto& s = State();
    s.queue.clear();
    s.frameEvents.clear();
    s.frameText.clear();
    s.frameScroll = {};
    // Held keys are dropped without an up edge, and a release that arrives later is ignored
    // because held is already false.
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.buttonHeld.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    s.touches.clear();
    s.mousePosition = {};
}

}  // namespace Engine
