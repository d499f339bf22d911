// Taps and drags on scene objects for the mini-games: a click receiver, a drag receiver that
// gives world positions and keeps still while the game is paused, a reader that turns a
// circular drag into an angle, a rotator that turns that angle into a rotation, and a 2D
// trigger that reports the objects of one tag entering and leaving it.
#pragma once

#include <optional>
#include <string>

#include "engine/core/delegate.h"
#include "engine/core/events.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/event_system.h"

namespace Game {

// A tap on the object calls Click. Scene data names it "Game.PointerClickHandler", since the
// framework's own tap receiver already holds the name "PointerClickHandler".
class PointerClickHandler : public Engine::Component, public Engine::IPointerClickHandler {
public:
    ENGINE_COMPONENT_NAMED(PointerClickHandler, "Game.PointerClickHandler")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnPointerClick(Engine::PointerEventData& data) override;

    // Raises OnClick when it has listeners, then invokes onClick; callable from code to
    // simulate a click (also while disabled).
    void Click();
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }

    Engine::PersistentEvent onClick;
    Engine::Event<void()> OnClick;
};

// Reports the drag of its object in world positions; silent while the game is paused.
class PointerDragHandler : public Engine::Component,
                           public Engine::IBeginDragHandler,
                           public Engine::IEndDragHandler,
                           public Engine::IDragHandler {
public:
    ENGINE_COMPONENT(PointerDragHandler)
    using DragEvent = Engine::Event<void(PointerDragHandler&, Engine::Vector3)>;

    void OnBeginDrag(Engine::PointerEventData& data) override;
    void OnEndDrag(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData& data) override;

    DragEvent On_DragBegin;
    DragEvent On_Drag;
    DragEvent On_DragEnd;
};

struct PointerEventDataUtils {
    // The event's screen position, at depth 0, as a world point of the camera that saw the
    // press (the main camera for a press without one); `z`, when given, replaces the z.
    static Engine::Vector3 GetWorldPosition(const Engine::PointerEventData& data,
                                            std::optional<float> z = std::nullopt);
};

// Turns a circular drag of `dragger` around this object into angles in degrees.
class RotateWithMouse : public Engine::Component {
public:
    ENGINE_COMPONENT(RotateWithMouse)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

    // The angle from the up axis towards the right axis of the direction from this object to
    // the pointer, turned by `rotation`: 0 to 360.
    float CalculateAngleTo(Engine::Vector3 pointer, Engine::Quaternion rotation) const;

    Engine::Handle<PointerDragHandler> dragger;
    Engine::Event<void(float)> OnStartRotating;
    Engine::Event<void(float)> OnRotate;
    float startRotationAngle = 0;

private:
    void DragBegin(PointerDragHandler& sender, Engine::Vector3 pointer);
    void Drag(PointerDragHandler& sender, Engine::Vector3 pointer);
};

// Turns `target` by the drag a RotateWithMouse reads, at most rotationSpeed degrees a second.
class RotateObject : public Engine::Component {
public:
    ENGINE_COMPONENT(RotateObject)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;

    static constexpr float STEP = 340;

    void Run();
    void StartRotating(float startAngle);
    void Rotate(float rotation);
    // Stops listening to the rotator.
    void Complete();

    bool isClockwise = false;
    float rotationSpeed = 0;
    Engine::Handle<RotateWithMouse> rotator;
    Engine::Handle<Engine::Transform> target;
    float targetRotationAngle = 360;
    float progress = 0;
    Engine::Vector3 initialRotation;
    float angle = 0;
    float previousRotation = 0;
};

namespace Logic {

// Makes the 2D collider of its object a trigger and reports the objects tagged targetTag
// that enter and leave it.
class Trigger2D : public Engine::Component, public Engine::ITriggerHandler2D {
public:
    ENGINE_COMPONENT(Trigger2D)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D& other) override;

    void Activate() { gameObject()->SetActive(true); }
    void Deactivate() { gameObject()->SetActive(false); }

    std::string targetTag;
    Engine::PersistentEvent onTriggerEnter{Engine::ArgumentKind::Object};
    Engine::PersistentEvent onTriggerExit{Engine::ArgumentKind::Object};
    Engine::Event<void(Engine::GameObject*)> OnTriggerEnter;
    Engine::Event<void(Engine::GameObject*)> OnTriggerExit;
};

}  // namespace Logic

}  // namespace Game
