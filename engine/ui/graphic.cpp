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

void Image::VisitFields(FieldVisitor& v) {
    VisitGraphicFields(v);
    int t = static_cast<int>(type), method = static_cast<int>(fillMethod);
    v.Field("type", t);
    v.Field("fillMethod", method);
    v.Field("fillAmount", fillAmount);
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillClockwise", fillClockwise);
    type = static_cast<ImageType>(std::clamp(t, 0, 1));
    fillMethod = static_cast<FillMethod>(std::clamp(method, 0, 2));
}

void Text::VisitFields(FieldVisitor& v) {
    VisitGraphicFields(v);
    int align = static_cast<int>(alignment);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("alignment", align);
    v.Field("bestFit", bestFit);
    v.Field("bestFitMinSize", bestFitMinSize);
    v.Field("bestFitMaxSize", bestFitMaxSize);
    v.Field("wrap", wrap);
    v.Field("richText", richText);
    alignment = static_cast<TextAnchor>(std::clamp(align, 0, 8));
}

}  // namespace Engine
