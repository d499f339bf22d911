// The game's thin layer over the tween library: settings records set in scene data, the safe
// kill of a tween, and small serializable animations.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Game {

// The easing curves by name, for scene-data fields.
std::span<const Engine::EnumValue> EaseValues();

// A record as one scene-data field: a list holding the one record ("settings": [{...}]).
template <Engine::FieldRecord R>
void RecordField(Engine::FieldVisitor& visitor, std::string_view name, R& record) {
    std::vector<R> one{record};
    visitor.Field(name, one);
    if (!one.empty()) record = one.front();
}

struct TweenSettings {
    float Time = 1;
    float Delay = 0;
    Engine::Ease::Type Ease = Engine::Ease::OutQuad;
    void VisitFields(Engine::FieldVisitor& visitor);
};

struct PunchSettings {
    float time = 0.5f;
    // Strength per axis.
    Engine::Vector3 punch{0.2f, 0.2f, 0.2f};
    float elasticity = 1;
    int vibrato = 10;
    Engine::Ease::Type ease = Engine::Ease::OutQuad;
    void VisitFields(Engine::FieldVisitor& visitor);
};

class TweenUtils {
public:
    // Kills the tween when it is still active, first running it to its end (its completion
    // included) when `complete`; a missing or finished tween is left alone. The handle is
    // cleared either way.
    static void KillAndClear(Engine::TweenHandle& tween, bool complete);
};

// A small animation set up in scene data and played by its owner.
class TweenAnimation {
public:
    virtual ~TweenAnimation() = default;
    virtual void Play() = 0;
    float Time = 1;
    Engine::Ease::Type easy = Engine::Ease::Linear;
};

class RectAnimation : public TweenAnimation {
public:
    Engine::Handle<Engine::RectTransform> target;
};

class RectMoveAnimation : public RectAnimation {
public:
    // Tweens the target's anchored position to `position`; nothing when the target is gone.
    void Play() override;
    void VisitFields(Engine::FieldVisitor& visitor);
    Engine::Vector2 position;
};

}  // namespace Game
