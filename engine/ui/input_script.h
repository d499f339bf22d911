// Scripted input for tests and scripted play: a JSON file of steps played one after the
// other, feeding the pointer stream and keys frame by frame from FramePhase::Input.
//
// The file is an array of steps, or {"steps": [...]}; each step is an object:
//   {"type": "tap", "screen": [x, y]}        screen pixels, origin bottom-left
//   {"type": "tap", "world": [x, y]}         world units, through the main camera
//   {"type": "tap", "object": "Name"}        the centre of its rectangle on screen, or of its
//                                            collider (else its position) through the main camera
//   {"type": "drag", "points": [[x, y], ...], "seconds": 0.5}   screen pixels, at least 2 points
//   {"type": "key", "key": "Escape"}         down one frame, up the next
//   {"type": "text", "text": "1234"}         typed in one frame (UTF-8), as the system's text input
//   {"type": "wait", "frames": 3}  or  {"type": "wait", "seconds": 0.5}
// A tap is down in one frame and up in the next. A step that cannot be played (an object
// not found, no main camera) is logged as an error and skipped.
// It belongs to the user-interface module because it finds objects on canvases.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace Engine {

struct InputStep {
    enum class Kind { TapScreen, TapWorld, TapObject, Drag, Key, Text, WaitFrames, WaitSeconds };
    Kind kind = Kind::WaitFrames;
    Vector2 point;
    std::string object;
    std::string text;
    std::vector<Vector2> points;
    float seconds = 0;
    int frames = 0;
    KeyCode key = KeyCode::None;
};

struct InputScript {
    std::vector<InputStep> steps;

    // Reads a script file; logs the reason and returns nullopt when it cannot be read or parsed.
    static std::optional<InputScript> Load(const std::string& path);
    // Parses script text; on failure returns nullopt and says why in `error` (with the step index).
    static std::optional<InputScript> Parse(std::string_view json, std::string& error);
};

// Plays one script at a time.
class InputScriptPlayer {
public:
    // Starts the script from its first step in the next frame's Input phase
    // (PhaseOrder::InputScript), replacing a script still playing.
    static void Play(InputScript script);
    static void Stop();
    static bool isPlaying();
    // Steps that could not be played since Play.
    static int failedSteps();
};

// The script player's place in the frame (first in the input phase) and its reset.
struct ModuleDef;
ModuleDef InputScriptModule();

}  // namespace Engine
