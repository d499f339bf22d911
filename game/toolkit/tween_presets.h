// Components that play one tween preset set in scene data: punches, an anchored move, the
// thinking cloud, a pulsing button and a colour change. Every tween is owned by the
// component's object, so destroying it ends the tween without its completion.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/tween/tween.h"
#include "game/toolkit/tween_utils.h"

namespace Engine {
class SpriteRenderer;
}

namespace Game {

class DOPunch : public Engine::Component {
public:
    ENGINE_COMPONENT(DOPunch)
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Punch this object's transform, or the given one. Each first completes and kills the
    // previous punch of this component.
    void Scale() { Scale(transform()); }
    void Rotation() { Rotation(transform()); }
    void Position() { Position(transform()); }
    void Scale(Engine::Transform* target);
    void Rotation(Engine::Transform* target);
    void Position(Engine::Transform* target);
    // Completes and kills the running punch.
    void KillTween();

    PunchSettings settings;
    Engine::TweenHandle tween;

private:
    void Started(Engine::TweenHandle punch);
};

class DOAchorPosition : public Engine::Component {
public:
    ENGINE_COMPONENT(DOAchorPosition)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    void Play() { Play(nullptr); }
    void Play(std::function<void()> onComplete);

    Engine::Handle<Engine::RectTransform> target;
    Engine::Handle<Engine::RectTransform> to;
    TweenSettings settings;
    bool playOnStart = false;
};

class ThinkingCloud : public Engine::Component {
public:
    ENGINE_COMPONENT(ThinkingCloud)
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Puts the sprite into the cloud, shows the cloud's object and grows it to visibleScale.
    void Show(Engine::Sprite sprite);
    // Shows the cloud as it is, always growing to scale 1.
    void Show();
    // Shrinks the cloud to 0 and hides its object when done.
    void Hide();

    Engine::Handle<Engine::Transform> root;
    Engine::Handle<Engine::SpriteRenderer> thinkRenderer;
    float visibleScale = 1;
    float showTime = 0.3f;
    Engine::Ease::Type showEase = Engine::Ease::OutBack;

private:
    void Grow(float scale);
};

// While enabled: three pulses to _targetScale and back, then a pause, endlessly, on
// unscaled time.
class ButtonPulsationAnimation : public Engine::Component {
public:
    ENGINE_COMPONENT(ButtonPulsationAnimation)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    float _targetScale = 1.2f;
    float _durationPulsation = 0.25f;
    float _durationDelay = 2;
    Engine::Sequence _animSequence;
};

class SpriteColorChanger : public Engine::Component {
public:
    ENGINE_COMPONENT(SpriteColorChanger)
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Moves every target's colour towards `color` over `time`: each update goes from the
    // colour of the previous update by the tween's progress.
    void Change();

    Engine::Color color = Engine::Color::White();
    std::vector<Engine::Handle<Engine::SpriteRenderer>> targets;
    float time = 1;
};

}  // namespace Game
