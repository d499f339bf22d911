// The pointer receivers, the drag rotation and the tagged trigger of pointer_input.h.
#include "game/toolkit/pointer_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "framework/utility/pause_manager.h"

namespace Game {

using Engine::Quaternion;
using Engine::Vector3;

// Turns pointer and trigger events into events that game code and scene data can listen to. A
// circular drag passes through three components: PointerDragHandler converts screen positions to
// world points, RotateWithMouse turns those into angles relative to where the drag began, and
// RotateObject adds up the changes and turns its target. RotateWithMouse listens only while
// enabled, whereas RotateObject listens from Run until Complete. Trigger2D stands apart and
// filters collisions by tag.
void PointerClickHandler::VisitFields(Engine::FieldVisitor& v) {
    v.Field("onClick", onClick);
}

void PointerClickHandler::OnPointerClick(Engine::PointerEventData&) {
    Click();
}

void PointerClickHandler::Click() {
    if (!OnClick.Empty()) OnClick.Invoke();
    onClick.Invoke();
}

void PointerDragHandler::OnBeginDrag(Engine::PointerEventData& data) {
    if (Kormo::PauseManager::IsPaused()) return;
    // No z is passed here, so the point keeps the depth the camera conversion gives; the two later
    // drag events use this object's z instead.
    On_DragBegin.Invoke(*this, PointerEventDataUtils::GetWorldPosition(data));
}

void PointerDragHandler::OnDrag(Engine::PointerEventData& data) {
    if (Kormo::PauseManager::IsPaused()) return;
    On_Drag.Invoke(*this, PointerEventDataUtils::GetWorldPosition(data, transform()->position().z));
}

void PointerDragHandler::OnEndDrag(Engine::PointerEventData& data) {
    if (Kormo::PauseManager::IsPaused()) return;
    On_DragEnd.Invoke(*this, PointerEventDataUtils::GetWorldPosition(data, transform()->position().z));
}

Vector3 PointerEventDataUtils::GetWorldPosition(const Engine::PointerEventData& data,
                                                std::optional<float> z) {
    auto* camera = dynamic_cast<Engine::Camera*>(data.pressEventCamera);
    if (!camera) camera = Engine::Camera::main();
    Vector3 world = camera ? camera->ScreenToWorldPoint({data.position.x, data.position.y, 0})
                           : Vector3{data.position.x, data.position.y, 0};
    if (z) world.z = *z;
    return world;
}

void RotateWithMouse::VisitFields(Engine::FieldVisitor& v) {
    v.Field("dragger", dragger);
    v.Field("startRotationAngle", startRotationAngle);
}

void RotateWithMouse::OnEnable() {
    // The dragger is switched on and off together with this component, so anything else listening
    // to the same dragger falls silent with it.
    if (PointerDragHandler* d = dragger.Get()) {
        d->SetEnabled(true);
        d->On_DragBegin.Add({this, &RotateWithMouse::DragBegin});
        d->On_Drag.Add({this, &RotateWithMouse::Drag});
    }
}

void RotateWithMouse::OnDisable() {
    if (PointerDragHandler* d = dragger.Get()) {
        d->SetEnabled(false);
        d->On_DragBegin.Remove({this, &RotateWithMouse::DragBegin});
        d->On_Drag.Remove({this, &RotateWithMouse::Drag});
    }
}

// Adding 180 moves atan2's range of -180 to 180 up to 0 to 360. With DragBegin's half turn, a
// pointer to the right has direction (1, 0), which becomes (-1, 0); atan2 gives -90 and the result
// is 90, so angles grow clockwise from up.
float RotateWithMouse::CalculateAngleTo(Vector3 pointer, Quaternion rotation) const {
    const Vector3 direction = rotation * (pointer - transform()->position()).Normalized();
    return std::atan2(direction.x, direction.y) * 57.29578f + 180.f;
}

void RotateWithMouse::DragBegin(PointerDragHandler&, Vector3 pointer) {
    startRotationAngle = CalculateAngleTo(pointer, Quaternion::AngleAxis(180, Vector3::Forward()));
    OnStartRotating.Invoke(startRotationAngle);
}

void RotateWithMouse::Drag(PointerDragHandler&, Vector3 pointer) {
    // Adding the start angle to the half turn makes the result relative to the drag's start: a
    // drag begun at the right (90) and now pointing down reads 90, not 180. The start itself lies
    // on the seam between 0 and 360.
    OnRotate.Invoke(
        CalculateAngleTo(pointer, Quaternion::AngleAxis(startRotationAngle + 180, Vector3::Forward())));
}

void RotateObject::VisitFields(Engine::FieldVisitor& v) {
    v.Field("isClockwise", isClockwise);
    v.Field("rotationSpeed", rotationSpeed);
    v.Field("rotator", rotator);
    v.Field("target", target);
    v.Field("targetRotationAngle", targetRotationAngle);
}

void RotateObject::OnEnable() {
    Run();
}

void RotateObject::Run() {
    if (RotateWithMouse* r = rotator.Get()) {
        r->OnStartRotating.Add({this, &RotateObject::StartRotating});
        r->OnRotate.Add({this, &RotateObject::Rotate});
    }
    if (Engine::Transform* t = target.Get()) initialRotation = t->localEulerAngles();
}

void RotateObject::StartRotating(float) {
    // Drag angles restart near 0 with each drag, so the previous one must too. The accumulated
    // angle is kept, which lets several drags add up to one long turn.
    previousRotation = 0;
}

void RotateObject::Rotate(float rotation) {
    // The clamp caps what one event can add, however far the pointer jumped. At rotationSpeed 90
    // and a frame of 0.02 s, a 5 degree move counts as 1 and adds 1.8 degrees, while a 0.5 degree
    // move adds 0.9.
    const float step = std::clamp(rotation - previousRotation, -1.f, 1.f);
    angle += step * rotationSpeed * Engine::Time::deltaTime();
    // A zero target angle gives progress 0 instead of a division by zero. Progress is not clamped:
    // it goes negative on a backward turn and passes 1 beyond the target.
    progress = targetRotationAngle != 0 ? angle / targetRotationAngle : 0;
    previousRotation = rotation;
    if (Engine::Transform* t = target.Get()) t->SetLocalEulerAngles(initialRotation - Vector3{0, 0, angle});
}

void RotateObject::Complete() {
    if (RotateWithMouse* r = rotator.Get()) {
        r->OnStartRotating.Remove({this, &RotateObject::StartRotating});
        r->OnRotate.Remove({this, &RotateObject::Rotate});
    }
}

namespace Logic {

void Trigger2D::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targetTag", targetTag);
    v.Field("onTriggerEnter", onTriggerEnter);
    v.Field("onTriggerExit", onTriggerExit);
}

void Trigger2D::Awake() {
    // Without a Collider2D on the object nothing is changed.
    if (auto* collider = GetComponent<Engine::Collider2D>()) collider->isTrigger = true;
}

void Trigger2D::OnTriggerEnter2D(Engine::Collider2D& other) {
    Engine::GameObject* object = other.gameObject();
    if (!object || !object->CompareTag(targetTag)) return;
    // Listeners set up in scene data run before those added in code, the reverse of the order in
    // PointerClickHandler::Click.
    onTriggerEnter.Invoke(Engine::Handle<Engine::GameObject>(object));
    OnTriggerEnter.Invoke(object);
}

void Trigger2D::OnTriggerExit2D(Engine::Collider2D& other) {
    Engine::GameObject* object = other.gameObject();
    if (!object || !object->CompareTag(targetTag)) return;
    onTriggerExit.Invoke(Engine::Handle<Engine::GameObject>(object));
    OnTriggerExit.Invoke(object);
}

}  // namespace Logic

}  // namespace Game
