// Builds user-interface windows from code, without object templates: canvases, plain
// rectangles, texts, buttons, toggles, input fields, horizontal and vertical rows and a
// vertical scroll view, in one plain look (grey-green buttons, black best-fit texts in the
// built-in font, red and green toggle flags). An instance is a window base: a full-screen
// child object of a canvas on which a subclass builds its content. Main thread only.
//
// Rectangles: anchors (x,y)-(z,w) are the minimum and maximum anchors; a rect (x, y, width,
// height) is the anchored position and the size delta. Every created object is parented
// without keeping its world placement.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "framework/core/safe_event.h"

namespace Kormo {

// Anchors as (minimum x, minimum y, maximum x, maximum y).
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

class CanvasConstructor {
public:
    // The look of every built window (8-bit channels).
    static constexpr Engine::Color kBodyColor = {190 / 255.f, 200 / 255.f, 200 / 255.f, 1};
    static constexpr Engine::Color kFlagOnColor = {150 / 255.f, 220 / 255.f, 160 / 255.f, 1};
    static constexpr Engine::Color kFlagOffColor = {215 / 255.f, 160 / 255.f, 160 / 255.f, 1};
    static constexpr Engine::Color kScrollViewColor = {0.8f, 0.8f, 0.8f, 0.3f};
    static constexpr Engine::Color kTextColor = {0, 0, 0, 1};
    // The font resource the built texts ask for.
    static constexpr std::string_view kDefaultFontName = "Arial.ttf";

    // The state of a built toggle: its flag (child "Flag", also the toggle's target graphic),
    // its label and the toggle. Lives as long as the toggle.
    class ChangeToggle {
    public:
        using Callback = Engine::Delegate<void(ChangeToggle*, bool)>;

        Engine::Handle<Engine::Image> background;
        Engine::Handle<Engine::Text> label;
        Engine::Handle<Engine::Toggle> toggle;
        // Raised after every change with the new state.
        SafeEvent<Callback> OnChangeEvent;

        // On: the flag covers the left half in the on colour; off: the right half in the off
        // colour. Then OnChangeEvent(this, isOn).
        void OnChange(bool isOn);
    };

    // The window root: a new object `nameObj` under `canvasRect`, stretched over it
    // (anchors (0,0)-(1,1), size delta 0). The object belongs to the canvas's hierarchy.
    CanvasConstructor(std::string_view nameObj, Engine::RectTransform* canvasRect);
    virtual ~CanvasConstructor() = default;

    // The font of every built text: the resource "Arial.ttf" is not shipped, so the system's
    // DejaVu Sans stands in for it (said once in the log, on first use). A font name for
    // Engine::Text::font.
    static const std::string& defaultFont();

    // Makes an object "EventSystem" with the pointer-event dispatcher when none exists.
    static void CreateEventSystemIfNotExist();
    // A new root object `nameObj` with a rectangle, a canvas in `mode` and a canvas scaler
    // that scales with the screen size (expand); makes sure the dispatcher exists.
    // Returns the canvas and hands out its rectangle.
    static Engine::Canvas* CreateCanvas(std::string_view nameObj, Engine::RenderMode mode,
                                        Engine::RectTransform*& rect);
    // CreateCanvas("SimpleCanvas", overlay) with sorting order -500 and reference resolution
    // 700 x 700; returns its rectangle.
    static Engine::RectTransform* CreateSimpleCanvas();

    // A new object `name` with a rectangle, child of `parent`; hands out the rectangle.
    static Engine::GameObject* AddObject(std::string_view name, Engine::Transform* parent,
                                         Engine::RectTransform*& rect);
    // The same, then pivot (pivotX, pivotY), anchors (x,y)-(z,w), anchored position
    // (rect.x, rect.y) and size delta (rect.width, rect.height).
    static Engine::GameObject* AddObject(std::string_view name, Engine::RectTransform* parent,
                                         Engine::RectTransform*& rect, Vector4 anchor, Engine::Rect r,
                                         float pivotX, float pivotY);

    // An object "Text" placed as AddObject places it, with a text in defaultFont(), best fit
    // on, black, centred in both directions.
    static Engine::Text* AddText(Engine::RectTransform* parent, Vector4 anchor, Engine::Rect r, float pivotX,
                                 float pivotY);
    // Anchors anchorMin-anchorMax, rect (0, 0, 0, height), pivot (0.5, 0.5).
    static Engine::Text* AddText(Engine::RectTransform* parent, Engine::Vector2 anchorMin,
                                 Engine::Vector2 anchorMax, float height);
    // A row across the top of `parent`: anchors (0,1)-(1,1), `height` high, its top
    // `positionY` below the parent's top edge; shows `label`.
    static Engine::Text* AddText(std::string_view label, Engine::RectTransform* parent, float height,
                                 float positionY);

    // An object "Button": an image of the body colour, a button calling `onClick`, and a
    // label stretched over it.
    static Engine::Button* AddButton(Engine::RectTransform* parent, std::string_view label,
                                     std::function<void()> onClick);
    // An object "Toggle": an image of the body colour, a toggle in state `isOn` with a flag
    // (child "Flag") showing it and a label stretched over it. `onChange` hears every later
    // change (not the initial state).
    static Engine::Toggle* AddToggle(Engine::RectTransform* parent, std::string_view label, bool isOn,
                                     std::function<void(ChangeToggle*, bool)> onChange);
    // An object "InputField": an image and an input field whose text is a stretched child
    // text with rich text off.
    static Engine::InputField* AddInputField(Engine::RectTransform* parent);
    // An object "Horizontal" with a horizontal layout group: spacing 10, padding 5 on every
    // side. Returns its rectangle.
    static Engine::RectTransform* AddHorizontal(Engine::RectTransform* parent);
    // The same row across the top of `parent`, `height` high, its top `positionY` below the
    // parent's top edge.
    static Engine::RectTransform* AddHorizontal(Engine::RectTransform* parent, float height, float positionY);
    // An object "Vertical" with a vertical layout group in its default settings.
    static Engine::RectTransform* AddVertical(Engine::RectTransform* parent);
    // A vertical scroll view: an object "RectView" (pivot (0.5, 1)) scrolling only up and
    // down within itself, with the scroll-view background and a mask, and its child
    // "Content" (pivot (0.5, 1), anchors (0,1)-(1,1), `contentHeight` high). Hands out the
    // view's rectangle and returns the content's.
    static Engine::RectTransform* AddRectView(Engine::RectTransform* parent, float contentHeight,
                                              Engine::RectTransform*& viewTran);

protected:
    Engine::GameObject* baseObject = nullptr;
    Engine::RectTransform* baseTran = nullptr;
};

}  // namespace Kormo
