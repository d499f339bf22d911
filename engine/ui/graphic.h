// The things a canvas draws: images (a texture or a solid colour, optionally filled
// partially) and texts. Both can be raycast targets.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/render/draw.h"
#include "engine/render/text.h"

namespace Engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    // False: pointers pass through this graphic to what lies below.
    bool raycastTarget = true;

    // The colour a control's state adds (pressed, disabled); multiplies `color` when drawn.
    Color stateTint = Color::White();
    Color DrawColor() const { return color * stateTint; }

    RectTransform* rectTransform() const;
    // True when the screen point falls inside the rectangle, with the object's rotation and
    // scale (and its parents') taken into account. `canvasPoint` is in the canvas's world space.
    bool ContainsCanvasPoint(Vector3 canvasPoint) const;

protected:
    void VisitGraphicFields(FieldVisitor& visitor);
};

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Where filling starts. Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom,
// Right, Top, Left (the point on the edge the sweep starts from).
enum class FillOrigin { Start = 0, End = 1, Third = 2, Fourth = 3 };

class Image : public Graphic {
    ENGINE_COMPONENT(Image)
    void VisitFields(FieldVisitor& visitor) override;

    // An empty texture draws the rectangle in `color` alone.
    Texture sprite;
    // The part of the texture to show in texture pixels (origin top-left); empty: all of it.
    Rect spriteRect;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // 0 (nothing) to 1 (all); clamped when drawn.
    float fillAmount = 1;
    // Where filling starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: the middle of the 0 bottom, 1 right, 2 top or 3 left edge.
    int fillOrigin = 0;
    bool fillClockwise = true;
};

// A string drawn through the render module's text service inside the rectangle; it is
// drawn upright (the rectangle's rotation moves the box, not the glyphs).
class Text : public Graphic {
    ENGINE_COMPONENT(Text)
    void VisitFields(FieldVisitor& visitor) override;
    Text() { raycastTarget = false; }

    std::string text;
    // Font name as the text service knows it; empty: its default font.
    std::string font;
    // Pixels at canvas scale 1 (the canvas's scale factor enlarges it).
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Shrinks or grows the size between these to fit the rectangle.
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    // False: one line per explicit line break, overflowing sideways.
    bool wrap = true;
    // The text service's tags: <b>, <color=name> and <color=#rrggbb>.
    bool richText = true;
};

}  // namespace Engine
