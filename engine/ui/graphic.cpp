// Graphics' hit test and the fields of images and texts.
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const {
    return gameObject()->rectTransform();
}

bool Graphic::ContainsCanvasPoint(Vector3 canvasPoint) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    const Matrix4x4 toCanvas = rt->localToWorldMatrix();
    // An element collapsed in x or y (a button growing in from scale 0) covers no area on the
    // canvas, and its matrix has no inverse: it is hit nowhere.
    const float area = toCanvas.m[0] * toCanvas.m[5] - toCanvas.m[4] * toCanvas.m[1];
    if (std::fabs(area) < 1e-12f) return false;
    Vector3 local = toCanvas.Inverse().MultiplyPoint(canvasPoint);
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
