// The water side of the fireman game: a burning window (room) with its flames, the water
// jet of the hose and the hydrant the hose hangs on.
//
// A room burns for extinguishTime seconds of spraying; each frame of spraying weakens its
// flames (their lifetime shrinks) until the room is out. The jet is a particle system that
// always faces a look-at point, tweened towards the room it is aimed at.
#pragma once

#include "engine/anim/particles.h"
#include "engine/core/delegate.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/rotators.h"
#include "game/toolkit/sound_components.h"

namespace Game::Fireman {

// How the water must be aimed at one window.
struct FlowData {
    // The point the jet aims at.
    Engine::Handle<Engine::Transform> lookAt;
    // The jet's vertical pull (world units a second squared, the particles' gravity) and its
    // reach (a multiplier of the particles' start speed): in a side view the depth of the
    // jet's travel is its reach towards the building.
    float velocity_y = 0;
    float velocity_z = 1;
    void VisitFields(Engine::FieldVisitor& v);
};

// The flames of a room: their start lifetime is maxLifeTime at full strength.
class Fire : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Fire, "Game.Fireman.Fire")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    static constexpr float LIFETIME_MIN = 0.1f;

    // Lifetime = maxLifeTime x strength; at or below LIFETIME_MIN the flames stop.
    void UpdateStrength(float strength);

    Engine::Handle<Engine::ParticleSystem> particles;
    float maxLifeTime = 1;
};

// One burning window.
class FireRoom : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FireRoom, "Game.Fireman.FireRoom")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Burns again for extinguishTime and listens to its click handler.
    void OnEnable() override;
    void OnDisable() override;

    // One frame of spraying on scaled time; raises OnExtinguished when the time is used up.
    void Extinguish();
    void Extinguished();

    const FlowData& Flow() const { return data; }
    // Out once the spray time is used up (at or below zero: a spray that ends exactly on
    // zero has put the room out too, so it is never offered again).
    bool IsExtinguished() const { return timer <= 0; }

    FlowData data;
    float extinguishTime = 3;
    Engine::Handle<PointerClickHandler> handler;
    Engine::Handle<Fire> fire;
    float timer = 0;
    Engine::Event<void()> OnExtinguished;
    Engine::Event<void(FireRoom&)> OnClick;

private:
    void Clicked();
};

// The water jet. Every frame it turns its up axis (the particles' direction) to lookAt.
class WaterFlow : public Engine::Component {
    ENGINE_COMPONENT_NAMED(WaterFlow, "Game.Fireman.WaterFlow")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Update() override;

    void Enable();
    void Enable(const FlowData& data);
    // Aims one unit to the right of the jet and takes defaultData's values; the water runs on.
    void ResetData();
    void UpdateValues(const FlowData& data);
    void ChangeLookAtTarget(Engine::Vector3 position);
    void Disable();

    static constexpr float AIM_TIME = 0.2f;

    Engine::Handle<Engine::ParticleSystem> flow;
    Engine::Handle<Engine::Transform> lookAt;
    FlowData defaultData;

private:
    void FaceLookAt();
    Engine::TweenHandle aim_;
    float baseSpeedMin_ = 0, baseSpeedMax_ = 0;
};

class Hose : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Hose, "Game.Fireman.Hose")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Aimed at the room (its flow data), the flow sound playing.
    void TurnOn(const class FireRoom& room);
    // Aimed at the default, the flow sound playing.
    void TurnOn();
    void TurnOff();
    void ResetFlow();
    bool IsOn() const { return on_; }

    Engine::Handle<SoundBase> flowSound;
    Engine::Handle<WaterFlow> flow;

private:
    void PlaySound();
    bool on_ = false;
};

class Hydrant : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Hydrant, "Game.Fireman.Hydrant")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void TurnOn();
    void TurnOff();
    // Water gushing from the open socket, with its sound.
    void EnableFlow();
    void DisableFlow();
    Engine::Transform* ConnectorTransform() const { return connector.Get(); }

    float turnAngle = 90;
    Engine::Handle<Rotator> valve;
    Engine::Handle<Engine::Transform> connector;
    Engine::Handle<Engine::ParticleSystem> flow;
    Engine::Handle<SoundBase> flowSound;
};

}  // namespace Game::Fireman
