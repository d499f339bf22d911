// Animation state machines: states whose clips key properties of the animator's object
// and its children, on layers numbered from 0 (each with a weight over the ones below),
// switched by play calls and by transitions on named bool and trigger parameters. Declared
// in scene data on the component:
//
//   {"type": "Animator", "updateMode": "Normal",
//    "parameters": [{"name": "Walk", "type": "Bool"}, {"name": "Hide", "type": "Trigger"}],
//    "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle",
//                "states": [{"name": "Idle", "length": 1, "loop": true,
//                            "curves": [{"path": "Arm", "property": "Rotation",
//                                        "times": [0, 0.5], "floats": [0, 30]}]}],
//                "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.1,
//                                 "conditions": [{"parameter": "Walk", "mode": "If"}]}]}],
//    "events": [{"layer": 0, "state": "Idle", "time": 0.5, "onEvent": [...]}]}
//
// A curve's "path" names a child by slash-separated names ("" is the object itself); its
// keys are "times" with the values of its property: "floats" (Rotation, degrees about z),
// "vectors" (Position, Scale, local), "colors" (Color of the target's SpriteRenderer),
// "sprites" (Sprite asset paths of its SpriteRenderer) or "bools" (Active). Numbers and
// colours are interpolated linearly; sprites and activity hold each key until the next.
// A layer above 0 blends its numbers over the lower layers by its weight, and applies
// sprites and activity when its weight is at least 0.5. Keyed numbers start each step from
// the values they had before the animator first ran.
//
// A transition from "Any" leaves any state but its target. Its conditions all hold
// ("If": the bool is true or the trigger set; "IfNot": the bool is false), and with
// "hasExitTime" the state has played at least "exitTime" of its length (normalized). Taking
// it consumes the triggers it tested, and cross-fades over "duration" seconds. Events call
// their bound operations once each time their state's time passes theirs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/core/events.h"
#include "engine/render/sprite.h"

namespace Engine {

enum class AnimatedProperty { Position, Rotation, Scale, Sprite, Color, Active };

struct AnimatorCurve {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Position;
    std::vector<float> times;
    std::vector<float> floats;
    std::vector<Vector3> vectors;
    std::vector<Color> colors;
    std::vector<std::string> sprites;
    std::vector<bool> bools;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorState {
    std::string name;
    // Seconds of the clip at speed 1.
    float length = 1;
    float speed = 1;
    bool loop = true;
    std::vector<AnimatorCurve> curves;
    void VisitFields(FieldVisitor& v);
};

enum class ParameterType { Bool, Trigger };
enum class ConditionMode { If, IfNot };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    bool defaultValue = false;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorTransition {
    std::string from;  // a state name, or "Any"
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorEvent {
    int layer = 0;
    std::string state;
    float time = 0;  // seconds into the state
    PersistentEvent onEvent;
    void VisitFields(FieldVisitor& v);
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public EnabledKind<Animator> {
public:
    ENGINE_COMPONENT(Animator)
    void VisitFields(FieldVisitor& visitor) override;
    void Start() override;

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<AnimatorEvent> events;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Multiplies every state's speed.
    float speed = 1;

    // Plays a state on a layer from `normalizedTime` (0: its start, 1: its end). An unknown
    // state or layer is logged and changes nothing.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    // Fades from the current state into `state` over `seconds`.
    void CrossFade(std::string_view state, float seconds, int layer = 0);

    // Parameters; an unknown name (or one of the other type) is logged and changes nothing.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // The current state's name ("" before the first step of a layer without one).
    std::string_view CurrentStateName(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    // Time played in the current state over its length (past 1 while a loop goes on).
    float CurrentNormalizedTime(int layer = 0) const;
    // Seconds the state lasts at its speed and the animator's; 0 (logged) when unknown.
    float StateLength(std::string_view state, int layer = 0) const;

    // Advances by `delta` seconds: transitions, times, events, then the pose (the module
    // step calls it with the frame's delta).
    void Advance(float delta);
    static void StepAll();
    // True when steps change nothing until a parameter is set: every layer rests at the end
    // of a state that does not loop, with no cross-fade and no transition on exit time.
    bool Resting() const;

private:
    struct Binding {
        Handle<Transform> target;
        std::vector<Sprite> sprites;
        int lastKey = -1;
        // The keyed number as it was before the animator first ran; each step starts
        // from it, so layers blend over this frame's result, not over the last frame's.
        Vector3 rest;
        Color restColor;
    };
    struct LayerState {
        int state = -1;
        float time = 0;
        int previous = -1;
        float previousTime = 0;
        float fade = 0, fadeDuration = 0;
        // Entered since the last step: events at the state's starting time are still due.
        bool fresh = true;
    };

    void Bind();
    bool BindingsMatch() const;
    void RestoreRest();
    int FindState(int layer, std::string_view name) const;
    // FindState, with a warning naming the call `what` when the state is not there.
    int FindStateFor(int layer, std::string_view name, const char* what) const;
    int FindParameter(std::string_view name, ParameterType type, const char* what) const;
    bool Take(int layer, const AnimatorTransition& t);
    // Starts `state` of `layer` from its beginning, fading from `previous` (none when -1) over
    // `fadeSeconds`.
    void Enter(int layer, int state, int previous, float fadeSeconds);
    void ApplyState(int layer, int state, float time, float weight, bool discrete);
    void FireEvents(int layer, int state, float from, float to);

    std::vector<bool> values_;
    std::vector<LayerState> running_;
    // Bindings of every curve, by layer, state and curve.
    std::vector<std::vector<std::vector<Binding>>> bindings_;
    bool bound_ = false;
};

}  // namespace Engine
