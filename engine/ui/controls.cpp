// Buttons, toggles, toggle groups and sliders.
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/ui/canvas.h"

namespace Engine {

// A targetGraphic set beforehand is kept; the lookup only fills an empty one. It comes before the
// tint, which goes to whatever targetGraphic holds.
void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    RefreshTint();
}

// Canvas groups above may change at any time; the tint follows once a frame.
void Selectable::Update() {
    RefreshTint();
}

// Drops a press in progress, so the control does not come back looking held when it is enabled
// again.
void Selectable::OnDisable() {
    pressed_ = false;
    RefreshTint();
}

// The control's own flag is tested first, so a control that is off itself skips the walk up its
// parents.
bool Selectable::IsInteractable() const {
    return interactable_ && ResolveGroups(*gameObject()).interactable;
}

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    if (!on) pressed_ = false;
    RefreshTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    RefreshTint();
}

// Unlike the press, the release has no interactable check: a control locked while held must still
// let go.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    RefreshTint();
}

void Selectable::VisitSelectableFields(FieldVisitor& v) {
    v.Field("interactable", interactable_);
    v.Field("normalColor", normalColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
}

// Disabled wins over pressed. A group that locks a held control leaves pressed_ set, so unlocking
// it before the release brings pressedColor back.
void Selectable::RefreshTint() {
    if (Graphic* g = targetGraphic.Get())
        g->stateTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::VisitFields(FieldVisitor& v) {
    VisitSelectableFields(v);
    v.Field("onClick", onClick);
}

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::VisitFields(FieldVisitor& v) {
    VisitSelectableFields(v);
    // Before the state, so that the state loaded shows on the mark.
    v.Field("checkmark", checkmark);
    // The group joins (and leaves) through SetGroup, so that it knows its toggles.
    Handle<ToggleGroup> group = group_;
    // The visitor works on a copy, so group_ still names the old group when SetGroup has to
    // unregister from it.
    v.Field("group", group);
    if (group.Get() != group_.Get()) SetGroup(group.Get());
    bool on = isOn_;
    v.Field("isOn", on);
    SetIsOnWithoutNotify(on);
}

// Set returns early when the state is unchanged, so the mark is set directly here.
void Toggle::Awake() {
    Selectable::Awake();
    if (GameObject* mark = checkmark.Get()) mark->SetActive(isOn_);
}

void Toggle::OnDestroy() {
    SetGroup(nullptr);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.Get();
    // This one is on, so being the only active toggle means it is the group's last one.
    if (!on && g && !g->allowSwitchOff && g->ActiveToggles().size() == 1) return;
    // Stored before the group is told, because TurnedOn relies on this toggle counting as active.
    // With A on and B clicked, both are on for a moment, so A sees two active toggles and may turn
    // off. A's listeners hear false before B's hear true.
    isOn_ = on;
    if (GameObject* mark = checkmark.Get()) mark->SetActive(on);
    if (on && g) g->TurnedOn(this, notify);
    if (notify) onValueChanged.Invoke(on);
}

// A toggle that joins while on wins: the others in the new group turn off and notify their
// listeners.
void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->Unregister(this);
    group_ = group;
    if (!group) return;
    group->Register(this);
    if (isOn_) group->TurnedOn(this, true);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // A click on the only active toggle of a group without allowSwitchOff asks for off, and Set
    // refuses it.
    SetIsOn(!isOn_);
}

void ToggleGroup::VisitFields(FieldVisitor& v) {
    v.Field("allowSwitchOff", allowSwitchOff);
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

// Returns a separate list, so callers can switch toggles while looping over it. Handles that no
// longer resolve are skipped.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : toggles_)
        if (Toggle* t = h.Get(); t && t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    const bool allowed = allowSwitchOff;
    // Raised for the loop, since Set would otherwise refuse to turn off the last active toggle.
    allowSwitchOff = true;
    for (Toggle* t : ActiveToggles()) t->SetIsOn(false);
    allowSwitchOff = allowed;
}

// A toggle listed twice would count as two active ones and defeat the last-toggle check in Set.
void ToggleGroup::Register(Toggle* toggle) {
    if (std::find(toggles_.begin(), toggles_.end(), Handle<Toggle>(toggle)) == toggles_.end())
        toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    std::erase(toggles_, Handle<Toggle>(toggle));
}

void ToggleGroup::TurnedOn(Toggle* toggle, bool notify) {
    for (Toggle* other : ActiveToggles())
        if (other != toggle) {
            // Set, not SetIsOn: the new one is on already, so turning this off is allowed.
            other->Set(false, notify);
        }
}

void Slider::VisitFields(FieldVisitor& v) {
    VisitSelectableFields(v);
    float lo = minValue_, hi = maxValue_, value = value_;
    bool whole = wholeNumbers_;
    v.Field("minValue", lo);
    v.Field("maxValue", hi);
    v.Field("wholeNumbers", whole);
    v.Field("value", value);
    v.Field("fillRect", fillRect);
    v.Field("handleRect", handleRect);
    // The range is stored before the value is set, so a loaded value of 7 in 0 to 10 is not
    // clamped to the default maximum of 1.
    minValue_ = std::min(lo, hi);
    maxValue_ = std::max(lo, hi);
    wholeNumbers_ = whole;
    Set(value, false);
}

void Slider::SetRange(float lo, float hi) {
    minValue_ = std::min(lo, hi);
    maxValue_ = std::max(lo, hi);
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
}

void Slider::SetValue(float value) {
    Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

float Slider::normalizedValue() const {
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}
void Slider::SetNormalizedValue(float t) {
    Set(Mathf::Lerp(minValue_, maxValue_, t), true);
}

void Slider::Set(float value, bool notify) {
    // NaN compares unequal even to itself, so a stored one would count as a change on every call.
    if (std::isnan(value)) value = minValue_;
    float v = Mathf::Clamp(value, minValue_, maxValue_);
    if (wholeNumbers_) {
        // Rounding may leave a range with fractional ends; the nearest whole number inside
        // wins, and a range with no whole number inside keeps the clamped value.
        const float lo = std::ceil(minValue_), hi = std::floor(maxValue_);
        // For 0.5 to 3.7, a value of 3.7 rounds to 4 and is brought back to 3. For 0.2 to 0.8, lo
        // is 1 and hi is 0, so the value stays as clamped.
        if (lo <= hi) v = Mathf::Clamp(std::round(v), lo, hi);
    }
    const bool changed = v != value_;
    value_ = v;
    // Runs even for an unchanged value, because the range may have moved: 5 sits at 0.5 in 0 to 10
    // but at 0.25 in 0 to 20.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetFromPointer(Vector2 screen) {
    Canvas* root = nullptr;
    // The loop runs to the top without stopping, so the outermost canvas decides how the screen
    // point is converted.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>()) root = c;
    RectTransform* rt = gameObject()->rectTransform();
    if (!root || !rt) return;
    std::optional<Vector3> p = ScreenToCanvas(*root, screen);
    Rect r = rt->rect();
    if (!p || r.width <= 0) return;
    Vector3 local = rt->InverseTransformPoint(*p);
    // r.x is the left edge in local space. With r.x = -100 and width 200, a local x of 50 gives
    // 150 / 200 = 0.75. Points past either end hold the value at that end.
    SetNormalizedValue(Mathf::Clamp01((local.x - r.x) / r.width));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (isActiveAndEnabled() && IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    // Checked on each drag event, since a group may lock the slider after the press.
    if (isActiveAndEnabled() && IsInteractable()) SetFromPointer(data.position);
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = t;
    }
    if (RectTransform* handle = handleRect.Get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

}  // namespace Engine
