// The small static helpers the game calls everywhere: enabling, flipping, transform setters,
// clip lengths of animation state machines, sorting layers, delayed calls and null-safe calls.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Game {

struct BehaviourUtils {
    static void Enable(Engine::Component* c) { c->SetEnabled(true); }
    static void Disable(Engine::Component* c) { c->SetEnabled(false); }
};

struct GameObjectUtils {
    static void Enable(Engine::GameObject* o) { o->SetActive(true); }
    static void Disable(Engine::GameObject* o) { o->SetActive(false); }
};

// Negate the local scale's x, y, or all three components.
struct TransformUtils {
    static void FlipScaleX(Engine::Transform* t);
    static void FlipScaleY(Engine::Transform* t);
    static void FlipScale(Engine::Transform* t);
};

}  // namespace Game

namespace Varo::Extension {

struct Extension {
    // World position zero, world rotation zero, local scale one (the name as callers spell it).
    static void ResetTransfrom(Engine::Transform* t);
    // Local position zero, world rotation zero, local scale one.
    static void ResetTransformToLocal(Engine::Transform* t);
    static void SetPosition(Engine::Transform* t, float x = 0, float y = 0, float z = 0);
    static void SetPosition(Engine::Transform* t, Engine::Vector3 v) { t->SetPosition(v); }
    static void SetLocalPosition(Engine::Transform* t, float x = 0, float y = 0, float z = 0);
    static void SetLocalPosition(Engine::Transform* t, Engine::Vector3 v) { t->SetLocalPosition(v); }
    // World rotation from Euler degrees.
    static void SetRotation(Engine::Transform* t, float x = 0, float y = 0, float z = 0);
    static void SetRotation(Engine::Transform* t, Engine::Vector3 v) { t->SetEulerAngles(v); }
    static void SetScale(Engine::Transform* t, float x = 0, float y = 0, float z = 0);
    static void SetScale(Engine::Transform* t, Engine::Vector3 v) { t->SetLocalScale(v); }
    // The world position with only the given components replaced.
    static void ChangePosition(Engine::Transform* t, std::optional<float> x = std::nullopt,
                               std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt);
    // Each component's floating remainder by `value`, with the component's sign.
    static Engine::Vector3 Modulo(Engine::Vector3 v, int value);
    // v minus (x, y, z): the subtraction is what callers rely on despite the name.
    static Engine::Vector3 Add(Engine::Vector3 v, float x = 0, float y = 0, float z = 0);
    // Every sprite renderer and sorting group of the object and its active descendants.
    static void ChangeChildrenSortingLayer(Engine::Transform* t, std::string_view name);
    // The length of the first state named `name` in the state machine; 0.5 when none is.
    static float GetClipLenght(const Engine::Animator* animator, std::string_view name);
    static Engine::TweenHandle DC(float delay, std::function<void()> callback, bool ignoreTimeScale = false);
    static std::vector<Engine::Vector3> ArrayTransfromToPosition(
        const std::vector<Engine::Transform*>& transforms);
    // Same RGBA text at three decimals.
    static bool Equals2(Engine::Color a, Engine::Color b);
    template <class K, class V, class C>
    static void AddSafely(std::map<K, V, C>& dictionary, const K& key, const V& value, bool& succeed) {
        succeed = dictionary.emplace(key, value).second;
    }
};

struct DC {
    // Runs `action` after `time` seconds (unscaled when ignoreDeltaTime); an exception it throws
    // is logged as an error.
    static Engine::TweenHandle Wait(float time, std::function<void()> action, bool ignoreDeltaTime = false);
    // A linear move of the world position to `to`; it places the object at `from` when it starts.
    static Engine::TweenHandle FromTo(Engine::Transform* t, Engine::Vector3 from, Engine::Vector3 to,
                                      float time);
};

}  // namespace Varo::Extension

namespace Quillo::Utils::Monada {

template <class T, class F>
T* Do(T* obj, F&& action) {
    if (obj) action(obj);
    return obj;
}
template <class T, class P>
T* If(T* obj, P&& predicate) {
    return obj && predicate(obj) ? obj : nullptr;
}
template <class T>
bool IsValid(const T* obj) {
    return obj != nullptr;
}
// Null when obj is null, otherwise evaluator(obj); the result type must accept nullptr.
template <class T, class E>
auto With(T* obj, E&& evaluator) -> decltype(evaluator(obj)) {
    if (!obj) return nullptr;
    return evaluator(obj);
}

}  // namespace Quillo::Utils::Monada
