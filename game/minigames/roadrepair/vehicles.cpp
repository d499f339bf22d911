// The road machines behind vehicles.h.
#include "game/minigames/roadrepair/vehicles.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/log.h"

namespace Game::RoadRepair {

// Driving is switched on and off in one place: TractorMovement passes each start and stop to the
// animator flag, the smoke rate and the engine sound, and skips whichever is not set. Its MoveTo
// starts them, builds a linear move and stops them when the move completes. The excavator and the
// dragged machines forward to it, and without a movement they return a move of zero duration, so
// the caller still gets something to attach callbacks to.
void TractorAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("animator", animator);
    v.Field("moveBoolParameterName", moveBoolParameterName);
}

void TractorAnimations::Move() {
    if (animator) animator->SetBool(moveBoolParameterName, true);
}

void TractorAnimations::Idle() {
    if (animator) animator->SetBool(moveBoolParameterName, false);
}

void SmokeParticles::VisitFields(Engine::FieldVisitor& v) {
    v.Field("minRateOverTime", minRateOverTime);
    v.Field("maxRateOverTime", maxRateOverTime);
    v.Field("particles", particles);
}

void SmokeParticles::UpdateRateOverTime(float value) {
    if (particles) particles->rateOverTime = value;
}

void TractorMovement::VisitFields(Engine::FieldVisitor& v) {
    v.Field("moveSpeed", moveSpeed);
    v.Field("animations", animations);
    v.Field("smoke", smoke);
    v.Field("engineSound", engineSound);
}

void TractorMovement::Move() {
    if (animations) animations->Move();
    if (smoke) smoke->Active();
    if (engineSound) engineSound->Play();
}

void TractorMovement::Stop() {
    if (animations) animations->Idle();
    if (smoke) smoke->Pasive();
    if (engineSound) engineSound->Stop();
}

Game::Move TractorMovement::MoveTo(Engine::Vector3 destination) {
    Move();
    const Engine::Vector3 d = destination - transform()->position();
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The duration is distance over speed, so 6 units at speed 3 take 2 seconds. A speed of zero
    // or less gives duration 0 instead of a division by zero.
    Game::Move move(moveSpeed > 0 ? distance / moveSpeed : 0, transform(), destination, Engine::Ease::Linear);
    // The callback holds a handle rather than this, because the component may be gone when the
    // move completes.
    Engine::Handle<TractorMovement> self(this);
    move.OnComplete([self] {
        if (self) self->Stop();
    });
    return move;
}

void Excavator::VisitFields(Engine::FieldVisitor& v) {
    v.Field("movement", movement);
}

Game::Move Excavator::MoveTo(Engine::Vector3 destination) {
    if (movement) return movement->MoveTo(destination);
    Engine::Log::Error("Excavator on '" + gameObject()->name() +
                       "' has no movement; it is put there at once");
    return Game::Move(0, transform(), destination, Engine::Ease::Linear);
}

void Excavator::Disable() {
    Hide();
    // Hiding only switches the object off; the driving state, smoke and sound are reset here.
    if (movement) movement->Stop();
}

Engine::Vector3 DraggedVehicle::Position() const {
    const Engine::Vector3 at = transform()->position();
    if (!rb) return at;
    const Engine::Vector2 p = rb->position();
    // The body is two-dimensional, so the depth comes from the transform.
    return {p.x, p.y, at.z};
}

void DraggedVehicle::UpdatePosition(Engine::Vector2 position) {
    Engine::Transform* t = transform();
    // A drag supplies x and y only; z is kept so the machine stays at its depth.
    t->SetPosition({position.x, position.y, t->position().z});
    if (rb) rb->MovePosition(position);
}

Game::Move DraggedVehicle::MoveTo(Engine::Vector3 destination) {
    if (movement) return movement->MoveTo(destination);
    return Game::Move(0, transform(), destination, Engine::Ease::Linear);
}

void DraggedVehicle::Move() {
    if (movement) movement->Move();
}

void DraggedVehicle::Stop() {
    if (movement) movement->Stop();
}

void Roller::VisitFields(Engine::FieldVisitor& v) {
    v.Field("bodyTransform", bodyTransform);
    v.Field("rb", rb);
    v.Field("movement", movement);
}

void Roller::Flip() {
    if (!bodyTransform) return;
    Engine::Vector3 s = bodyTransform->localScale();
    // A toggle, not a setting: 1 becomes -1 and a second call brings back 1, so callers must keep
    // track of the direction.
    s.x = -s.x;
    bodyTransform->SetLocalScale(s);
}

void RoadLinePainter::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rb", rb);
    v.Field("movement", movement);
}

}  // namespace Game::RoadRepair
