// The road machines: one movement component drives each of them (the driving state of its
// state machine, the exhaust smoke's rate and the engine sound), the excavator that brings the
// asphalt, and the roller and the line painter that the child drags along the road.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/physics/physics2d.h"
#include "game/toolkit/movers.h"
#include "game/toolkit/sound_components.h"

namespace Game::RoadRepair {

class TractorAnimations : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TractorAnimations, "Game.RoadRepair.TractorAnimations")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Move();
    void Idle();

    Engine::Handle<Engine::Animator> animator;
    std::string moveBoolParameterName = "Move";
};

class SmokeParticles : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SmokeParticles, "Game.RoadRepair.SmokeParticles")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Driving: maxRateOverTime particles a second.
    void Active() { UpdateRateOverTime(maxRateOverTime); }
    // Standing: minRateOverTime.
    void Pasive() { UpdateRateOverTime(minRateOverTime); }
    void UpdateRateOverTime(float value);

    float minRateOverTime = 0;
    float maxRateOverTime = 0;
    Engine::Handle<Engine::ParticleSystem> particles;
};

class TractorMovement : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TractorMovement, "Game.RoadRepair.TractorMovement")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Move();
    void Stop();
    // Drives to `destination` at moveSpeed and stops there; callbacks the caller adds run
    // after the stop.
    Game::Move MoveTo(Engine::Vector3 destination);

    float moveSpeed = 3;
    Engine::Handle<TractorAnimations> animations;
    Engine::Handle<SmokeParticles> smoke;
    Engine::Handle<SoundBase> engineSound;
};

class Excavator : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Excavator, "Game.RoadRepair.Excavator")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    Game::Move MoveTo(Engine::Vector3 destination);
    void UpdatePositon(Engine::Vector3 position) { transform()->SetPosition(position); }
    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }
    // Hides and stops.
    void Disable();

    Engine::Handle<TractorMovement> movement;
};

// A dragged machine: its position is the rigid body's; placing it moves the transform too, so
// a drive that starts right after sees where it was put.
class DraggedVehicle : public Engine::Component {
public:
    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }
    Engine::Vector3 Position() const;
    void UpdatePosition(Engine::Vector2 position);
    Game::Move MoveTo(Engine::Vector3 destination);
    void Move();
    void Stop();

    Engine::Handle<Engine::Rigidbody2D> rb;
    Engine::Handle<TractorMovement> movement;
};

class Roller : public DraggedVehicle {
    ENGINE_COMPONENT_NAMED(Roller, "Game.RoadRepair.Roller")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Mirrors the picture (its x scale changes sign).
    void Flip();

    Engine::Handle<Engine::Transform> bodyTransform;
};

class RoadLinePainter : public DraggedVehicle {
    ENGINE_COMPONENT_NAMED(RoadLinePainter, "Game.RoadRepair.RoadLinePainter")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
};

}  // namespace Game::RoadRepair
