// Turning an object by an angle about the view axis, in place or around a centre point.
#pragma once

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/toolkit/tween_utils.h"

namespace Game {

class Rotator : public Engine::Component {
public:
    // Turns by `angle` degrees (positive: counter-clockwise), first completing the last turn.
    virtual void Rotate(float angle) = 0;
};

class SimpleRotator : public Rotator {
public:
    ENGINE_COMPONENT(SimpleRotator)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Rotate(float angle) override;
    // Completes and kills the running turn.
    void Skip();

    TweenSettings settings;
    Engine::Handle<Engine::Transform> target;
    Engine::TweenHandle tween;
};

class RotateAround : public Rotator {
public:
    ENGINE_COMPONENT(RotateAround)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Turns the target by `angle` and moves it along the circle around `point` (local
    // positions, so the two share a parent).
    void Rotate(float angle) override;
    void Skip();

    TweenSettings settings;
    Engine::Handle<Engine::Transform> target;
    Engine::Handle<Engine::Transform> point;
    Engine::TweenHandle rotateTween;
    Engine::TweenHandle moveTween;
};

}  // namespace Game
