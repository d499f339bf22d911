// The state machine: per layer the running state, its time and the state it fades from;
// the curves' targets and sprites are resolved once, on the first step, so a running
// animator allocates nothing per frame.
#include "engine/anim/animator.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {
namespace {

// The name tables go to the field visitor with the enum fields below. Each number must equal the
// value of the matching enumerator, so a reordered enum needs the same change here.
constexpr EnumValue kProperties[] = {{"Position", 0}, {"Rotation", 1}, {"Scale", 2},
                                     {"Sprite", 3},   {"Color", 4},    {"Active", 5}};
constexpr EnumValue kParameterTypes[] = {{"Bool", 0}, {"Trigger", 1}};
constexpr EnumValue kConditionModes[] = {{"If", 0}, {"IfNot", 1}};
constexpr EnumValue kUpdateModes[] = {{"Normal", 0}, {"UnscaledTime", 1}};
// Caps the passes FireEvents walks in one step: a looping state 0.01 s long given a step of one
// second would cover 100 passes, and the walk ends after 64.
constexpr int kMaxLoopsPerFrame = 64;

// The key segment at `time` and the progress within it; -1 before the first key.
int Segment(const std::vector<float>& times, float time, float& progress) {
    progress = 0;
    // No keys give -1. A time ahead of the first key gives key 0 with progress 0, so the first
    // value holds until its time comes.
    if (times.empty() || time < times.front()) return times.empty() ? -1 : 0;
    // Expects ascending times. A time exactly on a key starts that key's segment, and of keys with
    // equal times the last one wins. With times 0, 0.5, 1 and time 0.75, i ends at 1 and progress
    // is 0.5. On the last key progress stays 0.
    std::size_t i = 0;
    while (i + 1 < times.size() && times[i + 1] <= time) ++i;
    if (i + 1 < times.size()) {
        float span = times[i + 1] - times[i];
        progress = span > 0 ? (time - times[i]) / span : 1.f;
    }
    return static_cast<int>(i);
}

// Interpolates linearly from the keyed value to the next one and holds the last value after the
// final key. The list must not be empty and the key must not be negative; Bind's count check and
// ApplyState's test for empty times are there for that.
template <class T>
T Sample(const std::vector<T>& values, int key, float progress) {
    const std::size_t k = static_cast<std::size_t>(key);
    if (k + 1 >= values.size()) return values[std::min(k, values.size() - 1)];
    return values[k] + (values[k + 1] - values[k]) * progress;
}

// Same holding rule as Sample, but the blend goes through Color::Lerp.
Color SampleColor(const std::vector<Color>& values, int key, float progress) {
    const std::size_t k = static_cast<std::size_t>(key);
    if (k + 1 >= values.size()) return values[std::min(k, values.size() - 1)];
    return Color::Lerp(values[k], values[k + 1], progress);
}

// The values a curve of this property keys.
std::size_t ValueCount(const AnimatorCurve& c) {
    // Bind compares this count with the number of times, so that a key index found by Segment is
    // also a valid index into the value list.
    switch (c.property) {
        case AnimatedProperty::Position:
        case AnimatedProperty::Scale:
            return c.vectors.size();
        case AnimatedProperty::Rotation:
            return c.floats.size();
        case AnimatedProperty::Sprite:
            return c.sprites.size();
        case AnimatedProperty::Color:
            return c.colors.size();
        case AnimatedProperty::Active:
            return c.bools.size();
    }
    return 0;
}

}  // namespace

// All five value lists are visited whatever the property is; ValueCount and ApplyState read just
// the one that the property selects.
void AnimatorCurve::VisitFields(FieldVisitor& v) {
    v.Field("path", path);
    v.Field("property", property, kProperties);
    v.Field("times", times);
    v.Field("floats", floats);
    v.Field("vectors", vectors);
    v.Field("colors", colors);
    v.Field("sprites", sprites);
    v.Field("bools", bools);
}

// The length is in seconds at speed 1, and the speed multiplies the step in Advance. States are
// looked up by name, so of two with the same name on a layer the first is found.
void AnimatorState::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("length", length);
    v.Field("speed", speed);
    v.Field("loop", loop);
    v.Field("curves", curves);
}

void AnimatorParameter::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("type", type, kParameterTypes);
    v.Field("default", defaultValue);
}

void AnimatorCondition::VisitFields(FieldVisitor& v) {
    v.Field("parameter", parameter);
    v.Field("mode", mode, kConditionModes);
}

// The exit time counts lengths of the running state while the duration is in seconds. An exit time
// of 1.5 on a looping state means halfway through its second pass, because the running time is not
// wrapped. The source state may be "Any".
void AnimatorTransition::VisitFields(FieldVisitor& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("conditions", conditions);
    v.Field("hasExitTime", hasExitTime);
    v.Field("exitTime", exitTime);
    v.Field("duration", duration);
}

void AnimatorLayer::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("weight", weight);
    v.Field("defaultState", defaultState);
    v.Field("states", states);
    v.Field("transitions", transitions);
}

// The time is in seconds from the start of the state, or of each pass when the state loops, and
// the state is matched by name.
void AnimatorEvent::VisitFields(FieldVisitor& v) {
    v.Field("layer", layer);
    v.Field("state", state);
    v.Field("time", time);
    v.Field("onEvent", onEvent);
}

void Animator::VisitFields(FieldVisitor& v) {
    v.Field("updateMode", updateMode, kUpdateModes);
    v.Field("speed", speed);
    v.Field("parameters", parameters);
    v.Field("layers", layers);
    v.Field("events", events);
}

// Play or a parameter setter may have bound the animator before this; Bind then returns early and
// their effects stay.
void Animator::Start() {
    Bind();
}

// Resolves the curves' targets and sprites, sets the parameters to their defaults and
// enters each layer's default state; once, on the first use.
void Animator::Bind() {
    if (bound_ && BindingsMatch()) return;
    // Parameters keep their values; new ones (added in code since) start at their defaults.
    for (std::size_t i = values_.size(); i < parameters.size(); ++i)
        values_.push_back(parameters[i].defaultValue);
    values_.resize(parameters.size());
    // The first bind puts every parameter at its default. A later rebind finds bound_ set and
    // keeps what the setters wrote.
    if (!bound_) {
        for (std::size_t i = 0; i < parameters.size(); ++i) values_[i] = parameters[i].defaultValue;
        bound_ = true;
    }
    // Resized, not cleared: layers that remain keep their running state and time through a rebind,
    // while the bindings are rebuilt from nothing.
    running_.resize(layers.size());
    bindings_.clear();
    bindings_.resize(layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const AnimatorLayer& layer = layers[l];
        bindings_[l].resize(layer.states.size());
        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            const AnimatorState& state = layer.states[s];
            auto& list = bindings_[l][s];
            list.resize(state.curves.size());
            for (std::size_t c = 0; c < state.curves.size(); ++c) {
                const AnimatorCurve& curve = state.curves[c];
                // An empty path animates the animator's own transform.
                Transform* target = curve.path.empty() ? transform() : transform()->Find(curve.path);
                // The target is stored only when the child exists and the counts agree. ApplyState
                // and RestoreRest skip a curve without a target, so a curve with 3 times and 2
                // values is left out while the others still play.
                if (!target)
                    Log::Warning("Animator '" + gameObject()->name() + "': state '" + state.name +
                                 "': no child '" + curve.path + "'");
                else if (ValueCount(curve) != curve.times.size())
                    Log::Warning("Animator '" + gameObject()->name() + "': state '" + state.name +
                                 "': a curve of '" + curve.path + "' has " +
                                 std::to_string(curve.times.size()) + " times but " +
                                 std::to_string(ValueCount(curve)) + " values");
                else
                    list[c].target = target;
                // Records the pose the target has at the moment of binding, which RestoreRest
                // writes back at the start of each step.
                if (target) {
                    list[c].restColor = Color::White();
                    if (curve.property == AnimatedProperty::Position) list[c].rest = target->localPosition();
                    if (curve.property == AnimatedProperty::Scale) list[c].rest = target->localScale();
                    if (curve.property == AnimatedProperty::Rotation)
                        list[c].rest = target->localEulerAngles();
                    if (auto* sr = target->GetComponent<SpriteRenderer>()) list[c].restColor = sr->color;
                }
                // Loaded here in key order, so ApplyState can pick a sprite by key index without a
                // lookup by path.
                if (curve.property == AnimatedProperty::Sprite)
                    for (const std::string& path : curve.sprites)
                        list[c].sprites.push_back(Sprite::Load(path));
            }
        }
        // After states were removed the index may point past the end; such a layer starts over.
        if (running_[l].state >= static_cast<int>(layer.states.size())) running_[l] = LayerState{};
        // Only the index is set, with no fade. An unknown name leaves -1, and Advance passes over
        // a layer in that condition.
        if (running_[l].state < 0 && !layer.defaultState.empty()) {
            int s = FindState(static_cast<int>(l), layer.defaultState);
            if (s < 0)
                Log::Warning("Animator '" + gameObject()->name() + "': layer " + std::to_string(l) +
                             ": unknown default state '" + layer.defaultState + "'");
            running_[l].state = s;
        }
    }
}

// Whether the bindings still have the shape of the layers (code may change them after
// the first step).
bool Animator::BindingsMatch() const {
    // Compares counts only: adding or removing a parameter, layer, state or curve causes a rebind,
    // while editing a curve's path in place does not.
    if (values_.size() != parameters.size() || bindings_.size() != layers.size()) return false;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (bindings_[l].size() != layers[l].states.size()) return false;
        for (std::size_t s = 0; s < layers[l].states.size(); ++s)
            if (bindings_[l][s].size() != layers[l].states[s].curves.size()) return false;
    }
    return true;
}

// Gives -1 without a warning for an unknown name or layer, so Take can probe quietly; FindStateFor
// is the variant that warns, naming the calling method.
int Animator::FindState(int layer, std::string_view name) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) return -1;
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int Animator::FindStateFor(int layer, std::string_view name, const char* what) const {
    const int s = FindState(layer, name);
    if (s < 0)
        Log::Warning("Animator '" + gameObject()->name() + "': " + what + ": no state '" + std::string(name) +
                     "' on layer " + std::to_string(layer));
    return s;
}

// Name and type must both match, so SetBool on a trigger warns and changes nothing.
int Animator::FindParameter(std::string_view name, ParameterType type, const char* what) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name && parameters[i].type == type) return static_cast<int>(i);
    Log::Warning("Animator '" + (gameObject() ? gameObject()->name() : std::string()) + "': " + what +
                 ": no " + (type == ParameterType::Bool ? "bool" : "trigger") + " parameter '" +
                 std::string(name) + "'");
    return -1;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    Bind();
    const int s = FindStateFor(layer, state, "Play");
    if (s < 0) return;
    // A previous state of -1 means a cut: nothing fades out.
    Enter(layer, s, -1, 0);
    LayerState& run = running_[static_cast<std::size_t>(layer)];
    // Set after Enter, which puts the time back to 0. A normalized time of 0.5 in a state 2 s long
    // starts at 1 s.
    run.time =
        normalizedTime * layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].length;
    // The pose shows at once, and events at the starting time fire on the next step.
    ApplyState(layer, s, run.time, 1, true);
}

void Animator::CrossFade(std::string_view state, float seconds, int layer) {
    Bind();
    const int s = FindStateFor(layer, state, "CrossFade");
    if (s < 0) return;
    // The running state becomes the one faded from. If none runs, -1 is passed and the new state
    // cuts in. A fade of zero seconds ends in the first step that sees it.
    Enter(layer, s, running_[static_cast<std::size_t>(layer)].state, seconds);
}

// Callers pass indices already checked by FindState. During a fade that is interrupted, the state
// that was fading out is dropped and the one fading in takes its place.
void Animator::Enter(int layer, int state, int previous, float fadeSeconds) {
    LayerState& run = running_[static_cast<std::size_t>(layer)];
    run.previous = previous;
    // Copied before the time is cleared, so the outgoing state goes on from where it was.
    run.previousTime = run.time;
    run.state = state;
    run.time = 0;
    run.fade = 0;
    run.fadeDuration = fadeSeconds;
    run.fresh = true;
    // Forgets the last key, so the state's first discrete step sets its sprite and active flag
    // even if it ended on the same key last time.
    for (Binding& b : bindings_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(state)])
        b.lastKey = -1;
}

// Bind comes first so that the parameter has a slot in values_; an index from parameters is valid
// there only after it.
void Animator::SetBool(std::string_view name, bool value) {
    Bind();
    if (int i = FindParameter(name, ParameterType::Bool, "SetBool"); i >= 0)
        values_[static_cast<std::size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
    int i = FindParameter(name, ParameterType::Bool, "GetBool");
    if (i < 0) return false;
    // This method is const and does not bind, so a parameter without a slot yet reads as its
    // default.
    if (static_cast<std::size_t>(i) >= values_.size())
        return parameters[static_cast<std::size_t>(i)].defaultValue;
    return values_[static_cast<std::size_t>(i)];
}

// The trigger stays set until a transition that tests it is taken or ResetTrigger clears it, so it
// can wait over several steps.
void Animator::SetTrigger(std::string_view name) {
    Bind();
    if (int i = FindParameter(name, ParameterType::Trigger, "SetTrigger"); i >= 0)
        values_[static_cast<std::size_t>(i)] = true;
}

void Animator::ResetTrigger(std::string_view name) {
    Bind();
    if (int i = FindParameter(name, ParameterType::Trigger, "ResetTrigger"); i >= 0)
        values_[static_cast<std::size_t>(i)] = false;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) return 0;
    return layers[static_cast<std::size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) {
        Log::Warning("Animator: SetLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    // The bottom layer's weight is stored too, but Advance plays that layer at full weight
    // regardless.
    layers[static_cast<std::size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// The view points into the state's own name, so it must not outlive a change to the layers. It is
// empty before the first bind and while no state runs.
std::string_view Animator::CurrentStateName(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= running_.size()) return {};
    int s = running_[static_cast<std::size_t>(layer)].state;
    return s < 0 ? std::string_view()
                 : layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].name;
}

bool Animator::IsInState(std::string_view state, int layer) const {
    // The test for an empty name keeps a layer with no running state from matching "".
    return CurrentStateName(layer) == state && !state.empty();
}

float Animator::CurrentNormalizedTime(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= running_.size()) return 0;
    const LayerState& run = running_[static_cast<std::size_t>(layer)];
    if (run.state < 0) return 0;
    float length = layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run.state)].length;
    // Not wrapped or clamped: a looping state halfway through its third pass gives 2.5. A state of
    // zero length counts as finished, so an exit time of up to 1 is met at once.
    return length > 0 ? run.time / length : 1.f;
}

float Animator::StateLength(std::string_view state, int layer) const {
    int s = FindState(layer, state);
    if (s < 0) {
        Log::Warning("Animator: StateLength: no state '" + std::string(state) + "' on layer " +
                     std::to_string(layer));
        return 0;
    }
    const AnimatorState& st = layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)];
    // A length of 3 s at state speed 2 and animator speed 0.75 lasts 3 / 1.5 = 2 s. The sign is
    // dropped, and a stopped state gives 0.
    float rate = std::fabs(st.speed * speed);
    return rate > 0 ? st.length / rate : 0.f;
}

// Tests everything first and changes state only afterwards, so a transition that fails leaves its
// triggers set for another one or a later step.
bool Animator::Take(int layer, const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions) {
        int i = -1;
        for (std::size_t p = 0; p < parameters.size(); ++p)
            if (parameters[p].name == c.parameter) i = static_cast<int>(p);
        // A condition on an unknown parameter blocks the transition without a warning.
        if (i < 0) return false;
        bool v = values_[static_cast<std::size_t>(i)];
        if ((c.mode == ConditionMode::If) != v) return false;
    }
    if (t.hasExitTime && CurrentNormalizedTime(layer) < t.exitTime) return false;
    int to = FindState(layer, t.to);
    if (to < 0) return false;
    // The transition is now certain, so the triggers it tested are used up; bools keep their
    // value.
    for (const AnimatorCondition& c : t.conditions)
        for (std::size_t p = 0; p < parameters.size(); ++p)
            if (parameters[p].name == c.parameter && parameters[p].type == ParameterType::Trigger)
                values_[p] = false;
    const int from = running_[static_cast<std::size_t>(layer)].state;
    Enter(layer, to, t.duration > 0 ? from : -1, t.duration);
    return true;
}

// Fires events in the half-open span after `from` up to and including `to`, so an event on the
// border of two steps fires once.
void Animator::FireEvents(int layer, int state, float from, float to) {
    const AnimatorState& st = layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    for (AnimatorEvent& e : events) {
        if (e.layer != layer || e.state != st.name) continue;
        if (st.loop && st.length > 0) {
            // Starts at the pass that holds `from`. With length 1, an event at 0.2 and a step from
            // 0.9 to 1.3, the pass at 0 gives 0.2, which is too early, and the pass at 1 gives
            // 1.2, which fires. The clamp to 0 serves the slightly negative start of a fresh
            // state.
            float base = std::floor(std::max(from, 0.f) / st.length) * st.length;
            for (int c = 0; c < kMaxLoopsPerFrame && base <= to; ++c, base += st.length) {
                float at = base + e.time;
                if (at > from && at <= to) e.onEvent.Invoke();
            }
        } else if (e.time > from && e.time <= to) {
            e.onEvent.Invoke();
        }
    }
}

// Blends from the value the target has now, so the order of calls matters: what was applied
// earlier is the base for the next.
void Animator::ApplyState(int layer, int state, float time, float weight, bool discrete) {
    const AnimatorState& st = layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    float t = time;
    // At time 5 a state of length 2 shows 1 if it loops and holds 2 if it does not.
    if (st.length > 0) t = st.loop ? std::fmod(time, st.length) : std::min(time, st.length);
    auto& list = bindings_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(state)];
    for (std::size_t c = 0; c < st.curves.size(); ++c) {
        const AnimatorCurve& curve = st.curves[c];
        Binding& b = list[c];
        Transform* target = b.target.Get();
        if (!target || curve.times.empty()) continue;
        float p;
        int key = Segment(curve.times, t, p);
        switch (curve.property) {
            case AnimatedProperty::Position: {
                Vector3 v = Sample(curve.vectors, key, p);
                target->SetLocalPosition(Vector3::Lerp(target->localPosition(), v, weight));
                break;
            }
            case AnimatedProperty::Scale: {
                Vector3 v = Sample(curve.vectors, key, p);
                target->SetLocalScale(Vector3::Lerp(target->localScale(), v, weight));
                break;
            }
            case AnimatedProperty::Rotation: {
                float z = Sample(curve.floats, key, p);
                Vector3 e = target->localEulerAngles();
                // Only z is animated. It moves by plain numbers, with no search for the shorter
                // way round.
                target->SetLocalEulerAngles({e.x, e.y, e.z + (z - e.z) * weight});
                break;
            }
            case AnimatedProperty::Color: {
                if (auto* sr = target->GetComponent<SpriteRenderer>())
                    sr->color = Color::Lerp(sr->color, SampleColor(curve.colors, key, p), weight);
                break;
            }
            case AnimatedProperty::Sprite:
                // Sprites cannot be blended, so they change only when the key does and only for a
                // discrete call. Between keys, a sprite set by other code stays.
                if (discrete && key != b.lastKey)
                    if (auto* sr = target->GetComponent<SpriteRenderer>())
                        sr->SetSprite(b.sprites[static_cast<std::size_t>(key)]);
                break;
            case AnimatedProperty::Active:
                if (discrete && key != b.lastKey)
                    target->gameObject()->SetActive(curve.bools[static_cast<std::size_t>(key)]);
                break;
        }
        // Left alone when not discrete, so the key is still applied once the state gains enough
        // weight.
        if (discrete) b.lastKey = key;
    }
}

// Gives each step the same base to blend from. With rest 0, a key of 10 and weight 0.5 the result
// is 5 every step; without this it would creep to 7.5, then 8.75. It also returns properties that
// the new state does not key.
void Animator::RestoreRest() {
    for (std::size_t l = 0; l < layers.size(); ++l)
        for (std::size_t s = 0; s < layers[l].states.size(); ++s)
            for (std::size_t c = 0; c < layers[l].states[s].curves.size(); ++c) {
                // Indexes the bindings by the shape of the layers, so Bind must have run just
                // before, as in Advance.
                const Binding& b = bindings_[l][s][c];
                Transform* t = b.target.Get();
                if (!t) continue;
                switch (layers[l].states[s].curves[c].property) {
                    case AnimatedProperty::Position:
                        t->SetLocalPosition(b.rest);
                        break;
                    case AnimatedProperty::Scale:
                        t->SetLocalScale(b.rest);
                        break;
                    case AnimatedProperty::Rotation:
                        t->SetLocalEulerAngles(b.rest);
                        break;
                    case AnimatedProperty::Color:
                        if (auto* sr = t->GetComponent<SpriteRenderer>()) sr->color = b.restColor;
                        break;
                    // These two have no recorded rest value and keep what was last set.
                    case AnimatedProperty::Sprite:
                    case AnimatedProperty::Active:
                        break;
                }
            }
}

void Animator::Advance(float delta) {
    Bind();
    RestoreRest();
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const int layer = static_cast<int>(l);
        LayerState& run = running_[l];
        for (const AnimatorTransition& t : layers[l].transitions) {
            if (run.state < 0) break;
            const std::string& current = layers[l].states[static_cast<std::size_t>(run.state)].name;
            // "Any" skips the state already running, otherwise a condition that stays true would
            // restart it at every step.
            if (t.from == "Any" ? t.to == current : t.from != current) continue;
            // The first transition that can be taken wins, so their order is their priority, and a
            // layer takes at most one per step.
            if (Take(layer, t)) break;
        }
        if (run.state < 0) continue;
        const AnimatorState& st = layers[l].states[static_cast<std::size_t>(run.state)];
        float from = run.time;
        run.time += delta * st.speed * speed;
        if (run.previous >= 0) {
            // The outgoing state keeps moving while it fades. The fade itself runs on the plain
            // step, unaffected by either speed.
            run.previousTime +=
                delta * layers[l].states[static_cast<std::size_t>(run.previous)].speed * speed;
            run.fade += delta;
            if (run.fade >= run.fadeDuration) run.previous = -1;
        }
        // Events at the time the state was entered from are due on its first step.
        FireEvents(layer, run.state, run.fresh ? from - 1e-4f : from, run.time);
        run.fresh = false;
        // An event handler may have switched states or changed the layers, so the index is checked
        // again; -1 becomes a huge number in the cast and fails too.
        if (static_cast<std::size_t>(run.state) >= layers[l].states.size()) continue;
        float weight = l == 0 ? 1.f : layers[l].weight;
        if (run.previous >= 0) {
            // The outgoing state goes first at the layer's weight and the incoming one is blended
            // over it. On the bottom layer, a quarter into the fade, values of 10 and 20 give
            // 12.5.
            ApplyState(layer, run.previous, run.previousTime, weight, false);
            ApplyState(layer, run.state, run.time, weight * run.fade / run.fadeDuration, weight >= 0.5f);
        } else {
            ApplyState(layer, run.state, run.time, weight, weight >= 0.5f);
        }
    }
}

// AnimDue asks this to decide whether a frame is needed. An animator whose running states do not
// yet match its layers is not at rest, so its first step still comes.
bool Animator::Resting() const {
    if (running_.size() != layers.size()) return false;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const LayerState& run = running_[l];
        if (run.state < 0) continue;
        if (run.fresh || run.previous >= 0 || static_cast<std::size_t>(run.state) >= layers[l].states.size())
            return false;
        const AnimatorState& st = layers[l].states[static_cast<std::size_t>(run.state)];
        // A state that does not loop rests once its time reaches its length, and any state rests
        // at speed 0.
        if (st.speed * speed != 0 && (st.loop || run.time < st.length)) return false;
        // A transition with an exit time out of this state needs further steps to be checked, even
        // when the pose no longer moves.
        for (const AnimatorTransition& t : layers[l].transitions)
            if (t.hasExitTime && (t.from == "Any" || t.from == st.name)) return false;
    }
    return true;
}

// Unscaled time keeps an animator moving while the time scale slows or stops the others.
void Animator::StepAll() {
    ForEachEnabled([](Animator& a) {
        a.Advance(a.updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                                   : Time::deltaTime());
    });
}

}  // namespace Engine
