// Reading input scripts and playing them into the input queue.
#include "engine/ui/input_script.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

// Throws instead of returning an error; Parse catches it and puts the step's index in front of the
// message.
Vector2 ReadPoint(const Json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw std::runtime_error("a point must be [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

// Turns one JSON object into a step, throwing on anything it cannot play. Errors that the JSON
// library throws for a wrongly typed value, such as a number as "type", reach the same catch in
// Parse.
InputStep ReadStep(const Json& j) {
    if (!j.is_object()) throw std::runtime_error("a step must be an object");
    const std::string type = j.value("type", "");
    InputStep step;
    if (type == "tap") {
        // When a tap names several targets, "screen" wins over "world", and "world" over "object".
        if (j.contains("screen")) {
            step.kind = InputStep::Kind::TapScreen;
            step.point = ReadPoint(j["screen"]);
        } else if (j.contains("world")) {
            step.kind = InputStep::Kind::TapWorld;
            step.point = ReadPoint(j["world"]);
        } else if (j.contains("object") && j["object"].is_string()) {
            step.kind = InputStep::Kind::TapObject;
            step.object = j["object"].get<std::string>();
        } else {
            throw std::runtime_error("a tap needs \"screen\", \"world\" or \"object\"");
        }
    } else if (type == "drag") {
        step.kind = InputStep::Kind::Drag;
        if (!j.contains("points") || !j["points"].is_array() || j["points"].size() < 2)
            throw std::runtime_error("a drag needs \"points\" with at least 2 points");
        for (const auto& p : j["points"]) step.points.push_back(ReadPoint(p));
        // Without "seconds" the drag takes 0, and Advance then covers the whole path in the frame
        // after the press.
        step.seconds = j.value("seconds", 0.f);
        if (!(step.seconds >= 0)) throw std::runtime_error("\"seconds\" must not be negative");
    } else if (type == "key") {
        step.kind = InputStep::Kind::Key;
        step.key = KeyCodeFromName(j.value("key", ""));
        if (step.key == KeyCode::None) throw std::runtime_error("unknown key \"" + j.value("key", "") + "\"");
    } else if (type == "text") {
        step.kind = InputStep::Kind::Text;
        if (!j.contains("text") || !j["text"].is_string() || j["text"].get<std::string>().empty())
            throw std::runtime_error("a text step needs a non-empty \"text\"");
        step.text = j["text"].get<std::string>();
    } else if (type == "wait") {
        // Read wide first: a count past int's range must be refused, not wrapped around.
        if (j.contains("frames") && j["frames"].is_number_integer() && j["frames"].get<std::int64_t>() >= 0 &&
            j["frames"].get<std::int64_t>() <= std::numeric_limits<int>::max()) {
            step.kind = InputStep::Kind::WaitFrames;
            step.frames = static_cast<int>(j["frames"].get<std::int64_t>());
        } else if (j.contains("seconds") && j["seconds"].is_number() && j["seconds"].get<float>() >= 0) {
            step.kind = InputStep::Kind::WaitSeconds;
            step.seconds = j["seconds"].get<float>();
        } else {
            throw std::runtime_error(
                "a wait needs \"frames\" (a whole number up to 2147483647) or \"seconds\", not negative");
        }
    } else {
        throw std::runtime_error("unknown step type \"" + type + "\"");
    }
    return step;
}

// Where a point `t` (0 to 1) of the way along a polyline lies, by length.
Vector2 AlongPath(const std::vector<Vector2>& points, float t) {
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += Vector2::Distance(points[i - 1], points[i]);
    // Walks the path by distance. For (0,0), (10,0), (10,30) and t 0.5 the total is 40 and 20 is
    // wanted: the first segment uses up 10, and 10 of the next 30 gives (10,10).
    float want = Mathf::Clamp01(t) * total;
    for (std::size_t i = 1; i < points.size(); ++i) {
        float len = Vector2::Distance(points[i - 1], points[i]);
        // Repeated points make a segment of length 0, which must be skipped to avoid dividing by
        // zero.
        if (want <= len && len > 0) return Vector2::Lerp(points[i - 1], points[i], want / len);
        want -= len;
    }
    // Reached when all points coincide, or when rounding leaves a little distance over after the
    // last segment.
    return points.back();
}

// Empty when no projection is set or the projection gives no point; callers turn that into the
// error of a failed step.
std::optional<Vector2> WorldToScreen(Vector3 world) {
    const auto& proj = GetWorldProjection();
    return proj.worldToScreen ? proj.worldToScreen(world) : std::nullopt;
}

// Finds the object by name, then by path, and returns the screen point to tap. On failure it fills
// `error`, which Advance hands to Fail.
std::optional<Vector2> ObjectOnScreen(const std::string& name, std::string& error) {
    GameObject* object = GameObject::Find(name);
    if (!object) object = GameObject::FindByPath(name);
    if (!object) {
        error = "no active object named '" + name + "'";
        return std::nullopt;
    }
    Canvas* root = nullptr;
    // The walk continues to the top of the hierarchy and overwrites `root` on the way, so with
    // nested canvases the outermost active one is used.
    for (Transform* t = object->transform(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
    if (RectTransform* rt = object->rectTransform(); rt && root) {
        // Layout is applied first so that the corners reflect the present state of the canvas and
        // the tap does not land where the rectangle used to be.
        root->ApplyLayout();
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        // The midpoint between opposite corners is the centre, even for a rotated rectangle.
        Vector3 centre = (corners[0] + corners[2]) / 2;
        if (auto p = CanvasToScreen(*root, centre)) return p;
        error = "'" + name + "' is on a world-space canvas and there is no main camera";
        return std::nullopt;
    }
    if (auto p = WorldToScreen(EventSystem::WorldAimPoint(*object))) return p;
    error = "'" + name + "' is a world object and there is no main camera";
    return std::nullopt;
}

// Progress of the one script being played. `calls` and `elapsed` belong to the current step, and
// PlayFrame clears both before the next step starts.
struct PlayerState {
    std::vector<InputStep> steps;
    std::size_t index = 0;
    int calls = 0;  // frames the current step has run
    float elapsed = 0;
    // The point found when a tap goes down, kept for the next frame so that the release lands on
    // the same spot even if the object has moved.
    Vector2 tapPoint;
    bool playing = false;
    int failed = 0;
};

PlayerState& Player() {
    static PlayerState state;
    return state;
}

// Counts and logs a step without stopping the script. The index starts at 0, as in the messages
// from Parse.
void Fail(PlayerState& s, const std::string& why) {
    ++s.failed;
    Log::Error("Input script: step " + std::to_string(s.index) + ": " + why);
}

// Runs the current step for this frame; true when it is finished.
bool Advance(PlayerState& s, const InputStep& step) {
    // `call` is 0 in the step's first frame, which is how the two-frame steps tell pressing from
    // releasing.
    const int call = s.calls++;
    switch (step.kind) {
        case InputStep::Kind::TapScreen:
        case InputStep::Kind::TapWorld:
        case InputStep::Kind::TapObject: {
            if (call == 0) {
                std::optional<Vector2> at = step.point;
                std::string error;
                if (step.kind == InputStep::Kind::TapWorld) {
                    at = WorldToScreen(step.point);
                    if (!at) error = "a world tap needs a main camera";
                } else if (step.kind == InputStep::Kind::TapObject) {
                    at = ObjectOnScreen(step.object, error);
                }
                if (!at) {
                    Fail(s, error);
                    // Nothing was pressed, so there is nothing to release: the step ends and
                    // PlayFrame goes on to the next one in the same frame.
                    return true;
                }
                s.tapPoint = *at;
                Input::SimulatePointerDown(*at);
                return false;
            }
            Input::SimulatePointerUp(s.tapPoint);
            return true;
        }
        case InputStep::Kind::Drag: {
            if (call == 0) {
                Input::SimulatePointerDown(step.points.front());
                return false;
            }
            // Time counts from the frame after the press. A drag of 0.5 seconds at 0.1 per frame
            // presses, moves to 0.2, 0.4, 0.6, 0.8 and 1 of the path, and releases along with the
            // last move.
            s.elapsed += Time::unscaledDeltaTime();
            const float t = step.seconds > 0 ? s.elapsed / step.seconds : 1.f;
            Input::SimulatePointerMove(AlongPath(step.points, t));
            // The small tolerance keeps rounding in the summed frame times from costing one more
            // frame.
            if (t < 1 - 1e-4f) return false;
            Input::SimulatePointerUp(step.points.back());
            return true;
        }
        case InputStep::Kind::Key:
            if (call == 0) {
                Input::SimulateKeyDown(step.key);
                return false;
            }
            Input::SimulateKeyUp(step.key);
            return true;
        case InputStep::Kind::Text:
            Input::SimulateText(step.text);
            return true;
        case InputStep::Kind::WaitFrames:
            // With 3 frames, calls 0, 1 and 2 hold the script and call 3 finishes, so the next
            // step starts three frames after the wait began. A wait of 0 ends at once.
            return call >= step.frames;
        case InputStep::Kind::WaitSeconds:
            // The first frame's delta covers time before the wait began, so it is left out.
            if (call > 0) s.elapsed += Time::unscaledDeltaTime();
            return s.elapsed >= step.seconds - 1e-4f;
    }
    return true;
}

// Runs steps until one needs another frame. A finished step hands over within the same frame: two
// taps in a row take three frames, namely down, then up and down, then up.
void PlayFrame() {
    auto& s = Player();
    while (s.playing && s.index < s.steps.size()) {
        if (!Advance(s, s.steps[s.index])) return;
        ++s.index;
        s.calls = 0;
        s.elapsed = 0;
    }
    // Reached once no step is left, in the same frame the last one finishes; an empty script ends
    // on its first frame.
    s.playing = false;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, checked
    // next.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    const Json* steps = &j;
    if (j.is_object()) {
        if (!j.contains("steps")) {
            error = "expected an array of steps or {\"steps\": [...]}";
            return std::nullopt;
        }
        steps = &j["steps"];
    }
    if (!steps->is_array()) {
        error = "\"steps\" must be an array";
        return std::nullopt;
    }
    InputScript script;
    // One bad step refuses the whole script, so a typing error shows before anything is played and
    // not halfway through.
    for (std::size_t i = 0; i < steps->size(); ++i) {
        try {
            script.steps.push_back(ReadStep((*steps)[i]));
        } catch (const std::exception& e) {
            error = "step " + std::to_string(i) + ": " + e.what();
            return std::nullopt;
        }
    }
    return script;
}

// Parse only returns its reason; the log entry with the path is written here, so callers need not
// log a failure again.
std::optional<InputScript> InputScript::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error("Input script: cannot read " + path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto script = Parse(text.str(), error);
    if (!script) Log::Error("Input script " + path + ": " + error);
    return script;
}

// Only sets up the state; PlayFrame does the playing. Clearing the failed count makes failedSteps
// speak for this script alone.
void InputScriptPlayer::Play(InputScript script) {
    auto& s = Player();
    s.steps = std::move(script.steps);
    s.index = 0;
    s.calls = 0;
    s.elapsed = 0;
    s.failed = 0;
    s.playing = true;
}

// Also serves as the module's reset. `calls` and `elapsed` may keep old values here because Play
// clears them before any step runs.
void InputScriptPlayer::Stop() {
    auto& s = Player();
    s.playing = false;
    s.steps.clear();
    s.index = 0;
}

bool InputScriptPlayer::isPlaying() {
    return Player().playing;
}
int InputScriptPlayer::failedSteps() {
    return Player().failed;
}

ModuleDef InputScriptModule() {
    // The failed count stays: it tells the caller how the last script went, after a reset too.
    return {.name = "input.script",
            .phases = {{FramePhase::Input, PhaseOrder::InputScript, PlayFrame}},
            .reset = InputScriptPlayer::Stop,
            .secondsUntilDue = [] {
                // While a script plays, a frame is due at once, since even a wait moves on only
                // when PlayFrame runs. Infinity means the player itself has nothing due.
                return InputScriptPlayer::isPlaying() ? 0.0 : std::numeric_limits<double>::infinity();
            }};
}

}  // namespace Engine
