// Tap receivers, button and toggle bases, and rectangle helpers.
#include "framework/utility/click_handlers.h"

#include "engine/core/fields.h"

namespace Kormo {

// Connects taps, buttons and toggles to virtual methods that derived components fill in. The
// button and toggle bases look up their control in Awake, register a stored delegate and
// optionally centre the pivot; OnDestroy unregisters that same delegate. A derived class that
// overrides Awake, OnDestroy or VisitFields must call the base version, or this wiring is lost.
void RectTransformUtils::CenterPivot(Engine::RectTransform& rt) {
    const Engine::Vector3 scale = rt.localScale();
    // Must be computed while rt.pivot still holds the old value. With pivot (0, 1), size (200,
    // 100) and scale 1 the shift is (100, -50), the way from the old pivot to the centre.
    const Engine::Vector2 shift =
        MultiplyV2({{0.5f - rt.pivot.x, 0.5f - rt.pivot.y}, rt.sizeDelta, {scale.x, scale.y}});
    rt.anchoredPosition = rt.anchoredPosition + shift;
    rt.pivot = {0.5f, 0.5f};
}

Engine::Vector2 RectTransformUtils::MultiplyV2(std::initializer_list<Engine::Vector2> vectors) {
    Engine::Vector2 product{1, 1};
    for (const Engine::Vector2& v : vectors) product = Engine::Vector2::Scale(product, v);
    return product;
}

void PointerClickBase::Awake() {
    selectable = GetComponent<Engine::Selectable>();
}

void PointerClickBase::OnPointerClick(Engine::PointerEventData& data) {
    Engine::Selectable* control = selectable.Get();
    // An object without a selectable control still receives its taps.
    if (control && !control->IsInteractable()) return;
    Click(data);
}

void PointerClickHandler::Click(Engine::PointerEventData& data) {
    click.Invoke(data);
}

PointerClickHandler& PointerClickHandler::OnClick(Engine::Delegate<void(Engine::PointerEventData&)> action) {
    click.Add(std::move(action));
    return *this;
}

void ButtonClickHandler::Awake() {
    rectTransform = gameObject()->rectTransform();
    button = GetComponent<Engine::Button>();
    if (Engine::Button* b = button.Get()) {
        // Kept as a member because RemoveListener needs the same delegate again.
        listener = Engine::Delegate<void()>(this, &ButtonClickHandler::OnButtonClick);
        b->onClick.AddListener(listener);
    }
    if (center_pivot && rectTransform) RectTransformUtils::CenterPivot(*rectTransform);
}

void ButtonClickHandler::OnDestroy() {
    if (Engine::Button* b = button.Get()) b->onClick.RemoveListener(listener);
}

void ButtonClickHandler::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("center_pivot", center_pivot);
}

void ToggleButton::Awake() {
    rectTransform = gameObject()->rectTransform();
    toggle = GetComponent<Engine::Toggle>();
    if (Engine::Toggle* t = toggle.Get()) {
        listener = Engine::Delegate<void(bool)>(this, &ToggleButton::OnValueChanged);
        t->onValueChanged.Add(listener);
    }
    if (center_pivot && rectTransform) RectTransformUtils::CenterPivot(*rectTransform);
}

void ToggleButton::OnDestroy() {
    // The handle gives null when there was no toggle or it is already gone, and then there is
    // nothing to unregister.
    if (Engine::Toggle* t = toggle.Get()) t->onValueChanged.Remove(listener);
}

void ToggleButton::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("center_pivot", center_pivot);
}

}  // namespace Kormo
