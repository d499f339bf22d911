// Pointer events for the user interface and the world: one dispatcher finds what lies
// under the primary pointer (UI first, then the world's 2D colliders through a hook) and
// sends down, up, click and drag events to the first handler walking up from the hit.
//
// A click needs down and up on the same handler. A drag begins once the pointer moved
// more than dragThreshold pixels from where it went down, and keeps reporting to the
// object it began on wherever the pointer goes. Inactive objects and disabled components
// get nothing; controls that are not interactable ignore what they get, which still keeps
// the pointer from reaching what lies below them.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/input/input.h"

namespace Engine {

class Canvas;
class Graphic;

struct PointerEventData {
    // Screen pixels, origin bottom-left.
    Vector2 position;
    Vector2 pressPosition;
    // Movement since the previous event of this press.
    Vector2 delta;
    // The camera of what was pressed (a render Camera component); null for overlay canvases.
    Component* pressEventCamera = nullptr;
    int pointerId = -1;
    int button = 0;
    // What the press went to (the down handler, else the click handler), and the raw hit.
    GameObject* pointerPress = nullptr;
    GameObject* pointerCurrentRaycast = nullptr;
    bool dragging = false;
    // Wheel steps of a scroll event: x right, y up.
    Vector2 scrollDelta;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// The mouse wheel over an object: the first handler from what lies under the pointer up.
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// The top-most thing under a screen point.
struct RaycastHit {
    GameObject* object = nullptr;
    // Set for UI hits.
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Component* camera = nullptr;
    explicit operator bool() const { return object != nullptr; }
};

class EventSystem : public EnabledKind<EventSystem> {
    ENGINE_COMPONENT(EventSystem)
    void VisitFields(FieldVisitor& visitor) override;
    void OnDisable() override;

    // Pixels the pointer must move from the press before a drag begins.
    int dragThreshold = 10;

    // The most recently enabled active event system; null when there is none. Pointer
    // events are dispatched only while there is one.
    static EventSystem* current();

    // The object of the press in progress, for tests and debugging.
    GameObject* pressedObject() const { return press_.pointerPress; }
    bool isDragging() const { return press_.dragging; }

    // Filled by the physics module: the top-most 2D collider's object at a screen point.
    using WorldRaycaster = std::function<RaycastHit(Vector2 screen)>;
    static void SetWorldRaycaster(WorldRaycaster raycaster);
    // Where a tap aimed at a world object lands: a world point on the object's hit shape (the
    // physics module answers with its collider's centre); nullopt when the hook has none, and
    // then the object's position is used. Scripted taps by name go there.
    using WorldAimer = std::function<std::optional<Vector3>(GameObject& object)>;
    static void SetWorldAimer(WorldAimer aimer);
    static Vector3 WorldAimPoint(GameObject& object);

    // What a pointer at this screen point would hit: the UI first, then the world hook.
    static RaycastHit Raycast(Vector2 screen);
    static RaycastHit RaycastUI(Vector2 screen);

    // The object that would get this event: the first one from `hit` up with an active,
    // enabled component implementing `Handler`.
    template <class Handler>
    static GameObject* FindHandler(GameObject* hit);

    // Feeds one pointer event; the dispatcher calls it for each of the frame's events.
    void Process(const PointerEvent& event);
    // Sends a wheel movement at a screen point to the scroll handler there.
    void ProcessScroll(Vector2 position, Vector2 delta);

private:
    void Press(const PointerEvent& event);
    void Move(const PointerEvent& event);
    void Release(const PointerEvent& event);
    void Cancel();

    PointerEventData press_;
    Handle<GameObject> pressTarget_, dragTarget_;
    bool pressed_ = false;
    bool eligibleForClick_ = false;
    int pressPointer_ = 0;
};

namespace detail {
// Calls `fn` on each active, enabled component of `object` that implements Handler.
template <class Handler, class F>
bool ForEachHandler(GameObject* object, F&& fn) {
    if (!object || !object->activeInHierarchy()) return false;
    bool any = false;
    for (const auto& c : object->components())
        if (auto* h = dynamic_cast<Handler*>(c.get()); h && c->isActiveAndEnabled() && !c->IsDestroying()) {
            any = true;
            fn(*h);
        }
    return any;
}
}  // namespace detail

template <class Handler>
GameObject* EventSystem::FindHandler(GameObject* hit) {
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (detail::ForEachHandler<Handler>(t->gameObject(), [](Handler&) {})) return t->gameObject();
    return nullptr;
}

// The dispatcher's place in the frame (last in the input phase, once the frame's input is
// applied) and its reset.
struct ModuleDef;
ModuleDef EventSystemModule();

}  // namespace Engine
