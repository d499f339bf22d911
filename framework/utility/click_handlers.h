// The framework's tap receivers and the bases of its button and toggle components, with
// the rectangle helpers they use. A tap on a control that is not interactable is ignored.
#pragma once

#include <initializer_list>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"

namespace Kormo {

struct RectTransformUtils {
    // Moves the pivot to (0.5, 0.5) without moving the rectangle on screen.
    static void CenterPivot(Engine::RectTransform& rt);
    // The component-wise product of all vectors, starting from (1, 1).
    static Engine::Vector2 MultiplyV2(std::initializer_list<Engine::Vector2> vectors);
};

// A tap receiver: calls Click unless the selectable control on its object is not interactable.
class PointerClickBase : public Engine::Component, public Engine::IPointerClickHandler {
public:
    void Awake() override;
    void OnPointerClick(Engine::PointerEventData& data) override;
    virtual void Click(Engine::PointerEventData& data) = 0;

protected:
    // The selectable control on the same object, found when created.
    Engine::Handle<Engine::Selectable> selectable;
};

// A tap on its object raises `click`.
class PointerClickHandler : public PointerClickBase {
    ENGINE_COMPONENT(PointerClickHandler)
    void Click(Engine::PointerEventData& data) override;
    // Adds `action` to `click`; returns this component for chaining.
    PointerClickHandler& OnClick(Engine::Delegate<void(Engine::PointerEventData&)> action);

    // A failing listener is logged and the others still run.
    Engine::Event<void(Engine::PointerEventData&)> click;
};

// Base of components that act on the button of their object: OnButtonClick is the
// button's click listener from creation on.
class ButtonClickHandler : public Engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
    virtual void OnButtonClick() = 0;

    bool center_pivot = true;

protected:
    Engine::Handle<Engine::Button> button;
    Engine::Handle<Engine::RectTransform> rectTransform;

private:
    Engine::Delegate<void()> listener;
};

// Base of components that act on the toggle of their object: OnValueChanged is the
// toggle's change listener from creation on.
class ToggleButton : public Engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;
    virtual void OnValueChanged(bool val) = 0;

    bool center_pivot = true;

protected:
    Engine::Handle<Engine::Toggle> toggle;
    Engine::Handle<Engine::RectTransform> rectTransform;

private:
    Engine::Delegate<void(bool)> listener;
};

}  // namespace Kormo
