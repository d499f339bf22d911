// Controls: buttons, toggles (alone or in a group) and sliders. Each reacts to pointer
// events from the event system and tints its target graphic while pressed or disabled.
// Listeners are Engine::Event lists, so one listener can be removed again by identity;
// an exception from a listener is logged and the other listeners still run.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/events.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace Engine {

// The part every control shares: interactable state and the state tint.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Its own flag and every canvas group above it (up to one that ignores its parents).
    bool IsInteractable() const;
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);

    // The graphic tinted for the state; the Graphic on this object unless set.
    Handle<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);

    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void VisitSelectableFields(FieldVisitor& visitor);
    void RefreshTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)
    void VisitFields(FieldVisitor& visitor) override;

    // Called on a click while interactable: the operations bound in scene data, then the
    // listeners added in code. Call onClick.Invoke() to press it from code.
    PersistentEvent onClick;

    void OnPointerClick(PointerEventData& data) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Toggle)
    void VisitFields(FieldVisitor& visitor) override;
    // Shows the mark as the state says, whatever the scene data left it at.
    void Awake() override;
    void OnDestroy() override;

    Event<void(bool)> onValueChanged;
    // Shown while on (its object is activated and deactivated); optional.
    Handle<GameObject> checkmark;

    bool isOn() const { return isOn_; }
    // Changes the state and tells the listeners (and the group) when it changed. Turning
    // off the last toggle of a group that does not allow that is refused.
    void SetIsOn(bool on);
    // Changes the state without telling anyone (the group still keeps one on).
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return group_.Get(); }
    // Null leaves the current group.
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Handle<ToggleGroup> group_;
};

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
    ENGINE_COMPONENT(ToggleGroup)
    void VisitFields(FieldVisitor& visitor) override;

    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    // Turns every toggle off (notifying), even when switching off is not allowed.
    void SetAllTogglesOff();
    const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }

private:
    friend class Toggle;
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    void TurnedOn(Toggle* toggle, bool notify);
    std::vector<Handle<Toggle>> toggles_;
};

// A value between minValue and maxValue, left to right, set by pressing or dragging
// along its rectangle.
class Slider : public Selectable, public IDragHandler {
    ENGINE_COMPONENT(Slider)
    void VisitFields(FieldVisitor& visitor) override;

    Event<void(float)> onValueChanged;
    // Resized (anchorMax.x) and moved (anchors x) to show the value; optional.
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // A range with max below min is swapped. The value is clamped into the new range.
    void SetRange(float minValue, float maxValue);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);

    float value() const { return value_; }
    // Clamped to the range and rounded when wholeNumbers; tells listeners when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float value, bool notify);
    void SetFromPointer(Vector2 screen);
    void UpdateVisuals();
    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
};

}  // namespace Engine
