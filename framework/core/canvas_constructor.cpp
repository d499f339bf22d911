// The canvas builder behind canvas_constructor.h. Hit testing needs no component of its
// own here: the engine's event dispatcher tests every active canvas.
#include "framework/core/canvas_constructor.h"

#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"

namespace Kormo {

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

// Builds interface objects in layers: the Add methods create a child with AddObject, attach
// components and return the part the caller goes on to use. Buttons, toggles and input fields get
// their text from the AddText overloads, which all end in the one that sets font and colour. A
// toggle also gets a ChangeToggle, whose OnChange moves and colours the flag and then tells the
// subscribers. Most builders leave the placement of their outer object to the caller or to a
// layout group.
void CanvasConstructor::ChangeToggle::OnChange(bool isOn) {
    // Without a flag image the look is left alone, but the subscribers below are still told.
    if (Engine::Image* flag = background.Get()) {
        RectTransform* rt = flag->gameObject()->rectTransform();
        if (rt) {
            rt->anchorMin = isOn ? Vector2{0, 0} : Vector2{0.5f, 0};
            rt->anchorMax = isOn ? Vector2{0.5f, 1} : Vector2{1, 1};
        }
        flag->color = isOn ? kFlagOnColor : kFlagOffColor;
    }
    if (OnChangeEvent.Count() > 0) OnChangeEvent.Invoke(this, isOn);
}

CanvasConstructor::CanvasConstructor(std::string_view nameObj, RectTransform* canvasRect) {
    baseObject = GameObject::Create(nameObj, canvasRect);
    baseTran = baseObject->EnsureRectTransform();
    // With the anchors in opposite corners the size delta is added to the parent's size, so zero
    // keeps the window exactly as large as the canvas, even when that changes.
    baseTran->sizeDelta = {0, 0};
    baseTran->anchorMin = {0, 0};
    baseTran->anchorMax = {1, 1};
}

const std::string& CanvasConstructor::defaultFont() {
    // An empty name is the text service's DejaVu Sans.
    static const std::string font = [] {
        Engine::Log::Info("CanvasConstructor: the font \"" + std::string(kDefaultFontName) +
                          "\" is not shipped; DejaVu Sans is used in its place");
        return std::string();
    }();
    return font;
}

void CanvasConstructor::CreateEventSystemIfNotExist() {
    if (GameObject::FindObjectOfType<Engine::EventSystem>(true)) return;
    GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
}

Engine::Canvas* CanvasConstructor::CreateCanvas(std::string_view nameObj, Engine::RenderMode mode,
                                                RectTransform*& rect) {
    GameObject* object = GameObject::Create(nameObj);
    rect = object->EnsureRectTransform();
    auto* canvas = object->AddComponent<Engine::Canvas>();
    canvas->renderMode = mode;
    // The reference resolution is not set here; a caller that needs a certain one sets it
    // afterwards, as CreateSimpleCanvas does.
    auto* scaler = object->AddComponent<Engine::CanvasScaler>();
    scaler->uiScaleMode = Engine::ScaleMode::ScaleWithScreenSize;
    scaler->screenMatchMode = Engine::ScreenMatchMode::Expand;
    CreateEventSystemIfNotExist();
    return canvas;
}

RectTransform* CanvasConstructor::CreateSimpleCanvas() {
    RectTransform* rect = nullptr;
    Engine::Canvas* canvas = CreateCanvas("SimpleCanvas", Engine::RenderMode::ScreenSpaceOverlay, rect);
    canvas->sortingOrder = -500;
    // Used without a null check because CreateCanvas adds a scaler to every canvas it makes.
    canvas->gameObject()->GetComponent<Engine::CanvasScaler>()->referenceResolution = {700, 700};
    return rect;
}

GameObject* CanvasConstructor::AddObject(std::string_view name, Engine::Transform* parent,
                                         RectTransform*& rect) {
    // Made under its parent with a fresh placement, which is what parenting without keeping
    // the world placement gives a new object.
    GameObject* object = GameObject::Create(name, parent);
    rect = object->EnsureRectTransform();
    return object;
}

GameObject* CanvasConstructor::AddObject(std::string_view name, RectTransform* parent, RectTransform*& rect,
                                         Vector4 anchor, Engine::Rect r, float pivotX, float pivotY) {
    GameObject* object = AddObject(name, parent, rect);
    rect->pivot = {pivotX, pivotY};
    rect->anchorMin = {anchor.x, anchor.y};
    rect->anchorMax = {anchor.z, anchor.w};
    rect->anchoredPosition = {r.x, r.y};
    // On an axis where both anchors coincide this is the size itself; where they differ it is
    // added to the span between them.
    rect->sizeDelta = {r.width, r.height};
    return object;
}

Engine::Text* CanvasConstructor::AddText(RectTransform* parent, Vector4 anchor, Engine::Rect r, float pivotX,
                                         float pivotY) {
    RectTransform* rect = nullptr;
    GameObject* object = AddObject("Text", parent, rect, anchor, r, pivotX, pivotY);
    auto* text = object->AddComponent<Engine::Text>();
    text->font = defaultFont();
    // The text is sized to its rectangle, so no font size is set and the rectangle's height
    // decides how large it can get.
    text->bestFit = true;
    text->color = kTextColor;
    text->alignment = Engine::TextAnchor::MiddleCenter;
    return text;
}

Engine::Text* CanvasConstructor::AddText(RectTransform* parent, Vector2 anchorMin, Vector2 anchorMax,
                                         float height) {
    // `height` is the full height only if both anchors have the same y. With anchors (0,0)-(1,1)
    // it is added to the parent's height, so the callers below pass 0 to cover the parent exactly.
    return AddText(parent, {anchorMin.x, anchorMin.y, anchorMax.x, anchorMax.y}, {0, 0, 0, height}, 0.5f,
                   0.5f);
}

Engine::Text* CanvasConstructor::AddText(std::string_view label, RectTransform* parent, float height,
                                         float positionY) {
    // The minus sign turns a distance below the top edge into an upward coordinate. With height 30
    // and positionY 20 the top pivot sits at -20, and the row covers 20 to 50 below the parent's
    // top.
    Engine::Text* text = AddText(parent, {0, 1, 1, 1}, {0, -positionY, 0, height}, 0.5f, 1);
    text->text = label;
    return text;
}

Engine::Button* CanvasConstructor::AddButton(RectTransform* parent, std::string_view label,
                                             std::function<void()> onClick) {
    RectTransform* rect = nullptr;
    GameObject* object = AddObject("Button", parent, rect);
    object->AddComponent<Engine::Image>()->color = kBodyColor;
    auto* button = object->AddComponent<Engine::Button>();
    AddText(rect, {0, 0}, {1, 1}, 0)->text = label;
    // An empty function is not added, since calling an empty std::function throws.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return button;
}

Engine::Toggle* CanvasConstructor::AddToggle(RectTransform* parent, std::string_view label, bool isOn,
                                             std::function<void(ChangeToggle*, bool)> onChange) {
    RectTransform* rect = nullptr;
    GameObject* object = AddObject("Toggle", parent, rect);
    object->AddComponent<Engine::Image>()->color = kBodyColor;
    auto* toggle = object->AddComponent<Engine::Toggle>();
    RectTransform* flagRect = nullptr;
    GameObject* flag = AddObject("Flag", rect, flagRect);
    // OnChange moves only the anchors, so a zero size delta makes the flag fill its half exactly:
    // in a toggle 100 wide it covers 0 to 50 when on and 50 to 100 when off.
    flagRect->sizeDelta = {0, 0};
    auto* flagImage = flag->AddComponent<Engine::Image>();
    toggle->targetGraphic = flagImage;
    Engine::Text* text = AddText(rect, {0, 0}, {1, 1}, 0);
    text->text = label;

    // Shared, because the listener added below keeps the state alive after this method returns.
    auto state = std::make_shared<ChangeToggle>();
    state->background = flagImage;
    state->label = text;
    state->toggle = toggle;
    // Set before the listener is added, so the starting state does not arrive there as a change.
    toggle->SetIsOn(isOn);
    toggle->onValueChanged.Add([state](bool on) { state->OnChange(on); });
    // Called directly to place and colour the flag for the starting state. `onChange` is attached
    // only afterwards, which is why it does not hear this call.
    state->OnChange(isOn);
    if (onChange) state->OnChangeEvent += ChangeToggle::Callback(std::move(onChange));
    return toggle;
}

Engine::InputField* CanvasConstructor::AddInputField(RectTransform* parent) {
    RectTransform* rect = nullptr;
    GameObject* object = AddObject("InputField", parent, rect);
    object->AddComponent<Engine::Image>();
    auto* field = object->AddComponent<Engine::InputField>();
    Engine::Text* text = AddText(rect, {0, 0}, {1, 1}, 0);
    // Typed text must show as typed, with markup tags left as plain characters.
    text->richText = false;
    field->textComponent = text;
    return field;
}

// Sets no anchors or size, so the row can go into another layout group; the overload below adds
// the placement for a fixed row.
RectTransform* CanvasConstructor::AddHorizontal(RectTransform* parent) {
    RectTransform* rect = nullptr;
    GameObject* object = AddObject("Horizontal", parent, rect);
    auto* group = object->AddComponent<Engine::HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = {5, 5, 5, 5};
    return rect;
}

RectTransform* CanvasConstructor::AddHorizontal(RectTransform* parent, float height, float positionY) {
    RectTransform* rect = AddHorizontal(parent);
    // The pivot on the top edge makes positionY the distance to the row's top: 40 with height 30
    // covers 40 to 70 below the parent's top.
    rect->pivot = {0.5f, 1};
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->anchoredPosition = {0, -positionY};
    rect->sizeDelta = {0, height};
    return rect;
}

RectTransform* CanvasConstructor::AddVertical(RectTransform* parent) {
    RectTransform* rect = nullptr;
    AddObject("Vertical", parent, rect)->AddComponent<Engine::VerticalLayoutGroup>();
    return rect;
}

// Only the view's pivot is set here, so the caller places and sizes it through `viewTran`.
RectTransform* CanvasConstructor::AddRectView(RectTransform* parent, float contentHeight,
                                              RectTransform*& viewTran) {
    GameObject* view = AddObject("RectView", parent, viewTran);
    viewTran->pivot = {0.5f, 1};
    auto* scroll = view->AddComponent<Engine::ScrollRect>();
    scroll->horizontal = false;
    // The view is its own viewport and also carries the mask, so the content is clipped to the
    // same rectangle it scrolls in.
    scroll->viewport = viewTran;
    view->AddComponent<Engine::Image>()->color = kScrollViewColor;
    view->AddComponent<Engine::Mask>();
    RectTransform* content = nullptr;
    AddObject("Content", viewTran, content);
    content->pivot = {0.5f, 1};
    // Both anchors lie on the top edge, so contentHeight is the whole height and the width follows
    // the view. Content 900 high in a view 300 high leaves 600 to scroll.
    content->sizeDelta = {0, contentHeight};
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    scroll->content = content;
    return content;
}

}  // namespace Kormo
