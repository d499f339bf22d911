// The rooms, flames, water jet, hose and hydrant behind water.h.
#include "game/minigames/fireman/water.h"

#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Fireman {

// Spraying and aiming run as two separate paths here. Extinguish counts a room's timer down and
// passes the remaining share to its flames as their strength, while the hose hands the room's flow
// data to the jet, which tweens its look-at point and turns towards it each frame. Neither path
// starts the other: the caller must turn the hose on and call Extinguish for every frame of
// spraying. The hydrant works on its own, with valve and gushing water switched separately.
void FlowData::VisitFields(Engine::FieldVisitor& v) {
    v.Field("lookAt", lookAt);
    v.Field("velocity_y", velocity_y);
    v.Field("velocity_z", velocity_z);
}

// Fire

void Fire::VisitFields(Engine::FieldVisitor& v) {
    v.Field("particles", particles);
    v.Field("maxLifeTime", maxLifeTime);
}

void Fire::Awake() {
    if (particles) particles->startLifetime = {maxLifeTime, maxLifeTime};
}

void Fire::UpdateStrength(float strength) {
    if (!particles) return;
    const float lifetime = maxLifeTime * strength;
    particles->startLifetime = {lifetime, lifetime};
    // Flames stop a little before the room is out: with maxLifeTime 1 and extinguishTime 3,
    // strength falls to 0.1 when about 0.3 seconds remain on the timer.
    if (lifetime <= LIFETIME_MIN) particles->Stop();
}

// FireRoom

void FireRoom::VisitFields(Engine::FieldVisitor& v) {
    RecordField(v, "data", data);
    v.Field("extinguishTime", extinguishTime);
    v.Field("handler", handler);
    v.Field("fire", fire);
}

void FireRoom::OnEnable() {
    // Before the first enable the timer is 0, so IsExtinguished already reads true; a room counts
    // as burning only from here on.
    timer = extinguishTime;
    if (handler) handler->OnClick.Add(Engine::Action(this, &FireRoom::Clicked));
}

void FireRoom::OnDisable() {
    // Built anew from the same object and method as in OnEnable; both must stay the same pair for
    // the removal to match.
    if (handler) handler->OnClick.Remove(Engine::Action(this, &FireRoom::Clicked));
}

void FireRoom::Clicked() {
    OnClick.Invoke(*this);
}

// The timer isn't clamped, so a further call after the room is out raises OnExtinguished again;
// the caller has to stop spraying then.
void FireRoom::Extinguish() {
    timer -= Engine::Time::deltaTime();
    if (fire) fire->UpdateStrength(extinguishTime > 0 ? timer / extinguishTime : 0.f);
    if (timer <= 0) Extinguished();
}

void FireRoom::Extinguished() {
    OnExtinguished.Invoke();
}

// WaterFlow

void WaterFlow::VisitFields(Engine::FieldVisitor& v) {
    v.Field("flow", flow);
    v.Field("lookAt", lookAt);
    RecordField(v, "defaultData", defaultData);
}

// Keeps the authored speed range, because UpdateValues overwrites startSpeed. Scaling from this
// base keeps repeated aiming from compounding: a range of 4 to 6 with velocity_z 1.5 gives 6 to 9
// however often it is applied.
void WaterFlow::Awake() {
    if (flow) {
        baseSpeedMin_ = flow->startSpeed.x;
        baseSpeedMax_ = flow->startSpeed.y;
    }
}

void WaterFlow::Update() {
    FaceLookAt();
}

void WaterFlow::FaceLookAt() {
    if (!lookAt) return;
    const Engine::Vector3 from = transform()->position();
    const Engine::Vector3 to = lookAt->position();
    const float dx = to.x - from.x, dy = to.y - from.y;
    // With no direction to face, the last angle stays; atan2(0, 0) would swing the jet to the
    // right.
    if (dx == 0 && dy == 0) return;
    // The particles leave along the object's up axis.
    const float degrees = std::atan2(dy, dx) * 180.f / std::numbers::pi_v<float> - 90.f;
    transform()->SetEulerAngles({0, 0, degrees});
}

void WaterFlow::Enable() {
    if (flow) flow->Play();
    ResetData();
}

// A room without a lookAt leaves the aim where it was, but its gravity and speed still apply.
void WaterFlow::Enable(const FlowData& data) {
    if (data.lookAt) ChangeLookAtTarget(data.lookAt->position());
    if (flow) flow->Play();
    UpdateValues(data);
}

void WaterFlow::ResetData() {
    ChangeLookAtTarget(transform()->position() + Engine::Vector3(1, 0, 0));
    UpdateValues(defaultData);
}

void WaterFlow::UpdateValues(const FlowData& data) {
    if (!flow) return;
    flow->gravity = {0, data.velocity_y};
    flow->startSpeed = {baseSpeedMin_ * data.velocity_z, baseSpeedMax_ * data.velocity_z};
}

void WaterFlow::ChangeLookAtTarget(Engine::Vector3 position) {
    if (!lookAt) return;
    // A running aim is dropped first, or two tweens would move the same point towards different
    // targets.
    if (aim_.IsActive()) aim_.Kill();
    aim_ = Engine::Tween::Move(lookAt.Get(), position, AIM_TIME)
               .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void WaterFlow::Disable() {
    if (flow) flow->Stop();
}

// Hose

void Hose::VisitFields(Engine::FieldVisitor& v) {
    v.Field("flowSound", flowSound);
    v.Field("flow", flow);
}

void Hose::PlaySound() {
    // A running flow keeps its sound: turning on again only re-aims.
    if (flowSound && !on_) flowSound->Play();
    on_ = true;
}

void Hose::TurnOn(const FireRoom& room) {
    if (flow) flow->Enable(room.Flow());
    PlaySound();
}

void Hose::TurnOn() {
    if (flow) flow->Enable();
    PlaySound();
}

void Hose::TurnOff() {
    if (flow) flow->Disable();
    if (flowSound) flowSound->Stop();
    on_ = false;
}

void Hose::ResetFlow() {
    if (flow) flow->ResetData();
}

// Hydrant

void Hydrant::VisitFields(Engine::FieldVisitor& v) {
    v.Field("turnAngle", turnAngle);
    v.Field("valve", valve);
    v.Field("connector", connector);
    v.Field("flow", flow);
    v.Field("flowSound", flowSound);
}

void Hydrant::TurnOn() {
    if (valve) valve->Rotate(turnAngle);
}

// No open state is kept here, so calls must pair with TurnOn for the two angles to cancel out.
void Hydrant::TurnOff() {
    if (valve) valve->Rotate(-turnAngle);
}

void Hydrant::EnableFlow() {
    if (flow) flow->Play();
    if (flowSound) flowSound->Play();
}

void Hydrant::DisableFlow() {
    if (flow) flow->Stop();
    if (flowSound) flowSound->Stop();
}

}  // namespace Game::Fireman
