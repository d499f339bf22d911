// The static helpers behind small_helpers.h.
#include "game/toolkit/small_helpers.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/ease.h"

namespace Game {

// Stateless helpers over transforms, animators, colours and tweens: a call works on its arguments
// alone and leaves nothing behind for the next one. The transform helpers use their pointer
// without a check, so callers must pass a live one, while GetClipLenght accepts null. Helpers that
// change part of a value read it first and write all three components back. Delayed calls and
// moves return the tween handle, which is the caller's hold on them.
void TransformUtils::FlipScaleX(Engine::Transform* t) {
    auto s = t->localScale();
    t->SetLocalScale({-s.x, s.y, s.z});
}
void TransformUtils::FlipScaleY(Engine::Transform* t) {
    auto s = t->localScale();
    t->SetLocalScale({s.x, -s.y, s.z});
}
void TransformUtils::FlipScale(Engine::Transform* t) {
    auto s = t->localScale();
    t->SetLocalScale({-s.x, -s.y, -s.z});
}

}  // namespace Game

namespace Varo::Extension {

void Extension::ResetTransfrom(Engine::Transform* t) {
    t->SetPosition({0, 0, 0});
    t->SetEulerAngles({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
}
void Extension::ResetTransformToLocal(Engine::Transform* t) {
    t->SetLocalPosition({0, 0, 0});
    // This writes the world rotation even though the position above is local: under a parent
    // turned by 90 degrees the object ends unrotated in the world, not aligned with the parent.
    t->SetEulerAngles({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
}
void Extension::SetPosition(Engine::Transform* t, float x, float y, float z) {
    t->SetPosition({x, y, z});
}
void Extension::SetLocalPosition(Engine::Transform* t, float x, float y, float z) {
    t->SetLocalPosition({x, y, z});
}
void Extension::SetRotation(Engine::Transform* t, float x, float y, float z) {
    t->SetEulerAngles({x, y, z});
}
void Extension::SetScale(Engine::Transform* t, float x, float y, float z) {
    t->SetLocalScale({x, y, z});
}

void Extension::ChangePosition(Engine::Transform* t, std::optional<float> x, std::optional<float> y,
                               std::optional<float> z) {
    auto p = t->position();
    // From (1, 2, 3), passing only y = 5 gives (1, 5, 3). A passed 0 counts as given, which a
    // plain float default could not tell from a component left out.
    t->SetPosition({x.value_or(p.x), y.value_or(p.y), z.value_or(p.z)});
}

Engine::Vector3 Extension::Modulo(Engine::Vector3 v, int value) {
    const auto m = static_cast<float>(value);
    // std::fmod truncates toward zero, so -7 by 3 gives -1 and not 2. A value of 0 gives NaN.
    return {std::fmod(v.x, m), std::fmod(v.y, m), std::fmod(v.z, m)};
}

Engine::Vector3 Extension::Add(Engine::Vector3 v, float x, float y, float z) {
    // (5, 5, 5) with x = 2 gives (3, 5, 5).
    return {v.x - x, v.y - y, v.z - z};
}

namespace {

void SetLayer(Engine::GameObject* object, std::string_view name) {
    for (auto* r : object->GetComponents<Engine::SpriteRenderer>()) r->SetSortingLayerName(name);
    for (auto* g : object->GetComponents<Engine::SortingGroup>()) g->SetSortingLayerName(name);
    Engine::Transform* t = object->transform();
    // An inactive child is passed over with its whole subtree, even where a grandchild is itself
    // active. The object the call starts from is not tested.
    for (int i = 0; i < t->childCount(); ++i)
        if (Engine::GameObject* child = t->GetChild(i)->gameObject(); child->activeSelf())
            SetLayer(child, name);
}

}  // namespace

void Extension::ChangeChildrenSortingLayer(Engine::Transform* t, std::string_view name) {
    SetLayer(t->gameObject(), name);
}

float Extension::GetClipLenght(const Engine::Animator* animator, std::string_view name) {
    // Layers are searched in order and the first match wins, so a name used in two layers gives
    // the length from the earlier one. A null animator gets the same fallback as an unknown name.
    if (animator)
        for (const auto& layer : animator->layers)
            for (const auto& state : layer.states)
                if (state.name == name) return state.length;
    return 0.5f;
}

// Unlike DC::Wait, this adds no exception handling around the callback.
Engine::TweenHandle Extension::DC(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    return Engine::Tween::DelayedCall(delay, std::move(callback), ignoreTimeScale);
}

std::vector<Engine::Vector3> Extension::ArrayTransfromToPosition(
    const std::vector<Engine::Transform*>& transforms) {
    std::vector<Engine::Vector3> out;
    out.reserve(transforms.size());
    for (const auto* t : transforms) out.push_back(t->position());
    return out;
}

bool Extension::Equals2(Engine::Color a, Engine::Color b) {
    auto text = [](Engine::Color c) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r),
                      static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
        return std::string(buffer);
    };
    // Rounding hides small differences, but only within one step: 0.5001 and 0.5004 both print as
    // 0.500 and match, while 0.5004 and 0.5006 print as 0.500 and 0.501 and do not.
    return text(a) == text(b);
}

Engine::TweenHandle DC::Wait(float time, std::function<void()> action, bool ignoreDeltaTime) {
    return Engine::Tween::DelayedCall(
        time,
        [action = std::move(action)] {
            // Keeps a throwing action from unwinding into the code that runs the tween. Only
            // exceptions derived from std::exception are caught, and an empty action is skipped.
            try {
                if (action) action();
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("DC.Wait: ") + e.what());
            }
        },
        ignoreDeltaTime);
}

Engine::TweenHandle DC::FromTo(Engine::Transform* t, Engine::Vector3 from, Engine::Vector3 to, float time) {
    // The jump to `from` waits for OnStart, so the object stays where it is until then. The
    // callback holds the raw pointer, so the transform must still exist at that moment.
    return Engine::Tween::Move(t, to, time).SetEase(Engine::Ease::Linear).OnStart([t, from] {
        t->SetPosition(from);
    });
}

}  // namespace Varo::Extension
