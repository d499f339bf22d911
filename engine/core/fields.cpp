// Field declarations of the core's own components.
#include "engine/core/fields.h"

#include "engine/core/object.h"

namespace Engine {

// Passes transform values to a visitor by name, for reading or overwriting; position and rotation
// go through locals so that changes reach the setters.
void Transform::VisitFields(FieldVisitor& v) {
    Vector3 p = localPosition(), e = localEuler_;
    v.Field("position", p);
    v.Field("rotation", e);
    v.Field("scale", localScale_);
    SetLocalPosition(p);
    if (!(e == localEuler_)) SetLocalEulerAngles(e);
}

void RectTransform::VisitFields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
    Vector3 e = localEuler_;
    v.Field("rotation", e);
    v.Field("scale", localScale_);
    // The setter runs only when the visitor changed the angles, so a visitor that just reads
    // leaves the rotation alone.
    if (!(e == localEuler_)) SetLocalEulerAngles(e);
}

}  // namespace Engine
