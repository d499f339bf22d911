// A scroll view: a content rectangle moved inside a viewport by dragging and by the mouse
// wheel, and held on each axis that scrolls so that it always covers the viewport (no
// scrolling past either end); on an axis that does not scroll the content stays where its
// own rectangle puts it.
// The content's size is its own; a vertical layout group with a content-size fitter on the
// content makes it the size of its children.
#pragma once

#include "engine/core/events.h"
#include "engine/ui/event_system.h"

namespace Engine {

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    ENGINE_COMPONENT(ScrollRect)
    void VisitFields(FieldVisitor& visitor) override;
    void LateUpdate() override;

    // What is scrolled; usually a child of the viewport.
    Handle<RectTransform> content;
    // The visible window; null uses this object's own rectangle.
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    // Canvas units one wheel step moves the content.
    float scrollSensitivity = 30;

    // The normalised position after every change: 0 left / bottom, 1 right / top.
    Event<void(Vector2)> onValueChanged;

    RectTransform* viewRect() const;
    // 0 when the content's left (bottom) edge is at the viewport's, 1 at its right (top)
    // edge; 0 when the content is no larger than the viewport on that axis.
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);
    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }

    // Moves the content back inside the limits of the axes that scroll now (LateUpdate does it
    // every frame).
    void Clamp();

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

private:
    struct Bounds {
        Vector2 min, max;
    };
    // The content's box in the viewport's local space, and the viewport's own.
    bool ContentBounds(Bounds& content, Bounds& view) const;
    bool PointerInView(Vector2 screen, Vector2& local) const;
    void MoveContent(Vector2 delta);
    void SetNormalized(int axis, float value);
    float Normalized(int axis) const;

    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 lastNormalized_;
};

}  // namespace Engine
