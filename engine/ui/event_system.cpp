// The pointer dispatcher: raycasts, press / drag bookkeeping and delivery to handlers.
#include "engine/ui/event_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace {

// Turns the frame's pointer events and wheel movement into handler calls on game objects. Dispatch
// feeds them to the current event system, where Process runs one press at a time through Press,
// Move and Release. Each press, release and scroll raycasts, UI before world, then walks up from
// the hit object to the nearest one with a matching handler. Press data and targets live in the
// system from down to up, while the world hooks and hit-test buffers are shared by all systems
// through State.
struct DispatchState {
    EventSystem::WorldRaycaster worldRaycaster;
    EventSystem::WorldAimer worldAimer;
    // Kept from press to press, so that hit tests do not allocate.
    std::vector<Canvas*> canvases;
    std::vector<CanvasItem> items;
};

DispatchState& State() {
    static DispatchState state;
    return state;
}

// Calls every handler of `object`; a handler that throws is logged and the others still run.
template <class Handler, class F>
bool Deliver(GameObject* object, const char* what, F&& fn) {
    // The result tells whether a handler was found, not whether it succeeded: one that throws
    // still counts.
    return detail::ForEachHandler<Handler>(object, [&](Handler& h) {
        try {
            fn(h);
        } catch (const std::exception& e) {
            Log::Exception(std::string("EventSystem: ") + what + " on '" + object->name() + "': " + e.what());
        } catch (...) {
            Log::Exception(std::string("EventSystem: ") + what + " on '" + object->name() +
                           "': unknown exception");
        }
    });
}

Component* CameraOf(const Canvas& canvas) {
    // Overlay canvases report null even if a camera is assigned. The projection's camera stands in
    // only for world-space canvases, so a camera-space canvas without one also yields null.
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (Component* c = canvas.worldCamera.Get()) return c;
    const auto& proj = GetWorldProjection();
    return canvas.renderMode == RenderMode::WorldSpace && proj.camera ? proj.camera() : nullptr;
}

void Dispatch() {
    if (!EventSystem::current()) return;
    // Copied: a handler may make or enable objects that simulate more input.
    const std::vector<PointerEvent> events = Input::PointerEvents();
    // The current system is looked up again for each event, because a handler may disable it or
    // enable another halfway through the list.
    for (const auto& e : events)
        if (EventSystem* system = EventSystem::current()) system->Process(e);
    const Vector2 wheel = Input::mouseScrollDelta();
    if (wheel.x != 0 || wheel.y != 0)
        if (EventSystem* system = EventSystem::current()) {
            const Vector3 at = Input::mousePosition();
            system->ProcessScroll({at.x, at.y}, wheel);
        }
}

}  // namespace

void EventSystem::VisitFields(FieldVisitor& v) {
    v.Field("dragThreshold", dragThreshold);
}

void EventSystem::OnDisable() {
    Cancel();
}

EventSystem* EventSystem::current() {
    return LastEnabled([](EventSystem& s) { return !s.IsDestroying(); });
}

void EventSystem::SetWorldRaycaster(WorldRaycaster raycaster) {
    State().worldRaycaster = std::move(raycaster);
}

void EventSystem::SetWorldAimer(WorldAimer aimer) {
    State().worldAimer = std::move(aimer);
}

Vector3 EventSystem::WorldAimPoint(GameObject& object) {
    if (const auto& aim = State().worldAimer) {
        try {
            // An aimer that returns nullopt or throws a standard exception falls through to the
            // object's position below.
            if (std::optional<Vector3> point = aim(object)) return *point;
        } catch (const std::exception& e) {
            Log::Exception(std::string("EventSystem: world aimer: ") + e.what());
        }
    }
    return object.transform()->position();
}

ModuleDef EventSystemModule() {
    return {.name = "ui.event_system",
            .phases = {{FramePhase::Input, PhaseOrder::EventSystem, Dispatch}},
            .reset = [] {
                // The hooks sit in a function-local static that lives as long as the process, so
                // they have to be cleared by hand.
                State().worldRaycaster = nullptr;
                State().worldAimer = nullptr;
            }};
}

RaycastHit EventSystem::RaycastUI(Vector2 screen) {
    auto& s = State();
    std::vector<Canvas*>& canvases = s.canvases;
    std::vector<CanvasItem>& items = s.items;
    Canvas::SortedRootCanvases(canvases);
    // Both loops run backwards and the first match returns, so the last canvas in sort order, and
    // the last item within it, wins.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        Canvas& canvas = **c;
        // Layout comes before the items are collected, so that the test sees the rectangles it
        // produces.
        canvas.ApplyLayout();
        std::optional<Vector3> point = ScreenToCanvas(canvas, screen);
        if (!point) continue;
        CollectCanvasItems(canvas, items);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!it->graphic->raycastTarget || !it->blocksRaycasts) continue;
            // The clip is compared in screen pixels, whereas the graphic is tested with the point
            // converted to the canvas's space.
            if (it->clipped && !it->clip.Contains(screen)) continue;
            if (it->graphic->ContainsCanvasPoint(*point))
                return {it->graphic->gameObject(), it->graphic, &canvas, CameraOf(canvas)};
        }
    }
    return {};
}

RaycastHit EventSystem::Raycast(Vector2 screen) {
    // Any UI hit hides the world, even when nothing on or above the hit object handles the event.
    if (RaycastHit ui = RaycastUI(screen)) return ui;
    if (const auto& world = State().worldRaycaster) {
        try {
            return world(screen);
        } catch (const std::exception& e) {
            Log::Exception(std::string("EventSystem: world raycaster: ") + e.what());
        }
    }
    return {};
}

void EventSystem::Process(const PointerEvent& e) {
    if (!pressed_) {
        if (e.phase == PointerPhase::Down) Press(e);
        return;
    }
    // One press at a time: other pointers wait until the primary one is up.
    if (e.pointerId != pressPointer_) return;
    if (e.phase == PointerPhase::Move) Move(e);
    if (e.phase == PointerPhase::Up) Release(e);
}

void EventSystem::ProcessScroll(Vector2 position, Vector2 delta) {
    RaycastHit hit = Raycast(position);
    GameObject* target = FindHandler<IScrollHandler>(hit.object);
    if (!target) return;
    // Scrolls use their own data, so a wheel turn during a drag leaves press_ alone.
    PointerEventData data;
    data.position = position;
    data.scrollDelta = delta;
    data.pointerCurrentRaycast = hit.object;
    data.pressEventCamera = hit.camera;
    Deliver<IScrollHandler>(target, "OnScroll", [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::Press(const PointerEvent& e) {
    RaycastHit hit = Raycast(e.position);
    press_ = {};
    press_.position = press_.pressPosition = e.position;
    press_.pointerId = e.pointerId;
    press_.button = e.button;
    press_.pressEventCamera = hit.camera;
    press_.pointerCurrentRaycast = hit.object;
    // Set even when nothing was hit: a press on empty space still holds off other pointers until
    // its up.
    pressed_ = true;
    pressPointer_ = e.pointerId;
    eligibleForClick_ = true;

    GameObject* target = FindHandler<IPointerDownHandler>(hit.object);
    if (target) {
        press_.pointerPress = target;
        Deliver<IPointerDownHandler>(target, "OnPointerDown",
                                     [&](IPointerDownHandler& h) { h.OnPointerDown(press_); });
    } else {
        // Nothing is sent in this case; the click handler is only remembered, so that Release can
        // compare against it.
        target = FindHandler<IPointerClickHandler>(hit.object);
    }
    pressTarget_ = target;
    press_.pointerPress = target;
    // Searched separately from the press target, so the two may differ, as with a button inside a
    // draggable list.
    dragTarget_ = FindHandler<IDragHandler>(hit.object);
}

void EventSystem::Move(const PointerEvent& e) {
    press_.delta = e.position - press_.position;
    press_.position = e.position;
    GameObject* drag = dragTarget_.Get();
    if (!drag) return;
    // With a threshold of 10, a press at (100, 100) moved to (106, 108) has gone exactly 10 pixels
    // and starts the drag. The distance is from the press point, so slow small steps add up.
    if (!press_.dragging &&
        Vector2::Distance(e.position, press_.pressPosition) >= static_cast<float>(dragThreshold)) {
        press_.dragging = true;
        Deliver<IBeginDragHandler>(drag, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(press_); });
        // Dragging something else than what was pressed ends that press without a click.
        if (GameObject* pressed = pressTarget_.Get(); pressed && pressed != drag) {
            Deliver<IPointerUpHandler>(pressed, "OnPointerUp",
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(press_); });
            eligibleForClick_ = false;
            pressTarget_.Reset();
            press_.pointerPress = nullptr;
        }
    }
    // The target is fetched again because the begin or up handlers may have destroyed it. The move
    // that starts a drag also delivers its first OnDrag.
    if (press_.dragging && (drag = dragTarget_.Get()))
        Deliver<IDragHandler>(drag, "OnDrag", [&](IDragHandler& h) { h.OnDrag(press_); });
}

// Handlers hear of the release in a fixed order: up, click, end of drag.
void EventSystem::Release(const PointerEvent& e) {
    press_.delta = e.position - press_.position;
    press_.position = e.position;
    RaycastHit hit = Raycast(e.position);
    press_.pointerCurrentRaycast = hit.object;
    GameObject* pressed = pressTarget_.Get();
    if (pressed)
        Deliver<IPointerUpHandler>(pressed, "OnPointerUp",
                                   [&](IPointerUpHandler& h) { h.OnPointerUp(press_); });
    // Looked up again: an up handler may have deactivated or destroyed things.
    pressed = pressTarget_.Get();
    // The click handler found under the release point must be the pressed object itself, so
    // releasing elsewhere, or on an object with only a down handler, gives no click.
    if (eligibleForClick_ && pressed && FindHandler<IPointerClickHandler>(hit.object) == pressed)
        Deliver<IPointerClickHandler>(pressed, "OnPointerClick",
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(press_); });
    if (GameObject* drag = dragTarget_.Get(); drag && press_.dragging)
        Deliver<IEndDragHandler>(drag, "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(press_); });
    // Must come last, as the deliveries above read press_ and the targets.
    Cancel();
}

// Drops the press without telling any handler. When a handler disables the system during Release,
// the emptied targets also stop the deliveries still to come.
void EventSystem::Cancel() {
    pressed_ = false;
    eligibleForClick_ = false;
    pressTarget_.Reset();
    dragTarget_.Reset();
    press_ = {};
}

}  // namespace Engine
