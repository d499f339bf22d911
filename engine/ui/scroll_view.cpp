// The scroll view: dragging, the wheel and the clamp that keeps the content over the view.
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/ui/canvas.h"

namespace Engine {
namespace {

float On(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

Canvas* RootCanvasOf(const Transform* t) {
    Canvas* root = nullptr;
    for (; t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

}  // namespace

void ScrollRect::VisitFields(FieldVisitor& v) {
    v.Field("content", content);
    v.Field("viewport", viewport);
    v.Field("horizontal", horizontal);
    v.Field("vertical", vertical);
    v.Field("scrollSensitivity", scrollSensitivity);
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return gameObject()->rectTransform();
}

bool ScrollRect::ContentBounds(Bounds& c, Bounds& v) const {
    RectTransform* view = viewRect();
    RectTransform* rt = content.Get();
    if (!view || !rt) return false;
    const Rect vr = view->rect();
    v = {vr.min(), vr.max()};
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = view->InverseTransformPoint(corners[i]);
        c.min = i == 0 ? Vector2{p.x, p.y} : Vector2{std::min(c.min.x, p.x), std::min(c.min.y, p.y)};
        c.max = i == 0 ? Vector2{p.x, p.y} : Vector2{std::max(c.max.x, p.x), std::max(c.max.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, grown away from its pivot, so
    // that a short list stays at its pivot's edge (a top-pivoted list at the top).
    for (int axis = 0; axis < 2; ++axis) {
        const float size = On(c.max, axis) - On(c.min, axis), viewSize = On(v.max, axis) - On(v.min, axis);
        if (size >= viewSize) continue;
        const float pivot = axis == 0 ? rt->pivot.x : rt->pivot.y;
        const float grow = viewSize - size;
        (axis == 0 ? c.min.x : c.min.y) -= grow * pivot;
        (axis == 0 ? c.max.x : c.max.y) += grow * (1 - pivot);
    }
    return true;
}

void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* rt = content.Get();
    if (!rt) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    rt->anchoredPosition += delta;
    Clamp();
}

void ScrollRect::Clamp() {
    Bounds c, v;
    if (!ContentBounds(c, v)) return;
    // Only an axis that scrolls is held over the view: on the other the content keeps the
    // placement its own rectangle gives it (a vertical list set off to one side stays there).
    Vector2 offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        float& o = axis == 0 ? offset.x : offset.y;
        if (On(c.min, axis) > On(v.min, axis))
            o = On(v.min, axis) - On(c.min, axis);
        else if (On(c.max, axis) < On(v.max, axis))
            o = On(v.max, axis) - On(c.max, axis);
    }
    if (offset.x != 0 || offset.y != 0) content->anchoredPosition += offset;
    const Vector2 now = normalizedPosition();
    if (now.x != lastNormalized_.x || now.y != lastNormalized_.y) {
        lastNormalized_ = now;
        onValueChanged.Invoke(now);
    }
}

float ScrollRect::Normalized(int axis) const {
    Bounds c, v;
    if (!ContentBounds(c, v)) return 0;
    const float hidden = (On(c.max, axis) - On(c.min, axis)) - (On(v.max, axis) - On(v.min, axis));
    if (hidden <= 0) return 0;
    return Mathf::Clamp01((On(v.min, axis) - On(c.min, axis)) / hidden);
}

void ScrollRect::SetNormalized(int axis, float value) {
    Bounds c, v;
    if (!ContentBounds(c, v) || std::isnan(value)) return;
    const float hidden = (On(c.max, axis) - On(c.min, axis)) - (On(v.max, axis) - On(v.min, axis));
    if (hidden <= 0) return;
    const float wanted = On(v.min, axis) - Mathf::Clamp01(value) * hidden;
    const float delta = wanted - On(c.min, axis);
    (axis == 0 ? content->anchoredPosition.x : content->anchoredPosition.y) += delta;
    Clamp();
}

float ScrollRect::horizontalNormalizedPosition() const {
    return Normalized(0);
}
float ScrollRect::verticalNormalizedPosition() const {
    return Normalized(1);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalized(0, value);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalized(1, value);
}

void ScrollRect::LateUpdate() {
    Clamp();
}

bool ScrollRect::PointerInView(Vector2 screen, Vector2& local) const {
    RectTransform* view = viewRect();
    Canvas* root = RootCanvasOf(transform());
    if (!view || !root) return false;
    std::optional<Vector3> p = ScreenToCanvas(*root, screen);
    if (!p) return false;
    const Vector3 l = view->InverseTransformPoint(*p);
    local = {l.x, l.y};
    return true;
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != 0 || !content) return;
    dragging_ = PointerInView(data.position, pointerStart_);
    contentStart_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    Vector2 local;
    if (!dragging_ || !content || !PointerInView(data.position, local)) return;
    RectTransform* rt = content.Get();
    Vector2 target = contentStart_ + (local - pointerStart_);
    if (!horizontal) target.x = rt->anchoredPosition.x;
    if (!vertical) target.y = rt->anchoredPosition.y;
    rt->anchoredPosition = target;
    Clamp();
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    Vector2 delta = data.scrollDelta;
    // A vertical-only view turns a sideways wheel into its own axis, and the other way round.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    } else if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // The wheel moving up shows what lies above: the content goes down.
    MoveContent({delta.x * scrollSensitivity, -delta.y * scrollSensitivity});
}

}  // namespace Engine
