// Graphics' hit test and the fields of images and texts.
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/fields.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const {
    return gameObject()->rectTransform();
}

bool Graphic::ContainsCanvasPoint(Vector3 canvasPoint) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Vector3 local = rt->InverseTransformPoint(canvasPoint);
    // A zero scale makes the inverse meaningless (NaN fails Contains, as it should).
    return rt->rect().Contains({local.x, local.y});
}

void Graphic::VisitGraphicFields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

namespace {
constexpr EnumValue kImageTypes[] = {{"Simple", 0}, {"Filled", 1}};
constexpr EnumValue kFillMethods[] = {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}};
constexpr EnumValue kTextAnchors[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                      {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                      {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
}  // namespace

void Image::VisitFields(FieldVisitor& v) {
    VisitGraphicFields(v);
    v.Field("type", type, kImageTypes);
    v.Field("fillMethod", fillMethod, kFillMethods);
    v.Field("fillAmount", fillAmount);
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillClockwise", fillClockwise);
}

void Text::VisitFields(FieldVisitor& v) {
    VisitGraphicFields(v);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("alignment", alignment, kTextAnchors);
    v.Field("bestFit", bestFit);
    v.Field("bestFitMinSize", bestFitMinSize);
    v.Field("bestFitMaxSize", bestFitMaxSize);
    v.Field("wrap", wrap);
    v.Field("richText", richText);
}

}  // namespace Engine
