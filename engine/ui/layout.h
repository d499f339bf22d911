// Layout groups: rows and columns that place (and may size) their children with padding,
// spacing and an alignment, and the fitter that sizes a rectangle to what its group needs.
//
// Layouts run when a canvas is laid out (Canvas::ApplyLayout: before it is drawn and before
// pointers are tested against it), parents before children, so a frame's changes show in
// the same frame. A group sets its children's anchors to its top-left corner and their
// anchored position and size delta; it leaves their pivots alone.
#pragma once

#include "engine/core/enabled_list.h"
#include "engine/render/text.h"

namespace Engine {

// What one rectangle asks of a layout along one axis (0 horizontal, 1 vertical).
struct LayoutSizes {
    float min = 0;
    float preferred = 0;
    // Shares of the space left over once every child has its preferred size.
    float flexible = 0;
};

// Sizes a child asks of the group it is in; a negative value leaves that size to the
// child's content (a layout group on it) or to 0.
class LayoutElement : public Component {
    ENGINE_COMPONENT(LayoutElement)
    void VisitFields(FieldVisitor& visitor) override;

    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

// The sizes `rt` asks for along `axis`: its LayoutElement's, else what its own layout group
// needs, else its text's (one line wide; as high as it wraps at its own width), else 0.
LayoutSizes GetLayoutSizes(const RectTransform& rt, int axis);

// Something that places rectangles when its canvas is laid out.
class LayoutController : public EnabledKind<LayoutController> {
public:
    virtual void SetLayout() = 0;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// A row (horizontal) or a column (vertical) of the object's active children.
class HorizontalOrVerticalLayoutGroup : public LayoutController {
public:
    RectOffset padding;
    // Between neighbouring children, in canvas units.
    float spacing = 0;
    // Where children sit when they do not fill the group.
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // The group sets its children's sizes on that axis (from their layout sizes); otherwise
    // they keep their own and are only moved.
    bool childControlWidth = true;
    bool childControlHeight = true;
    // Children take the space left over (each at least one share of it).
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    // What the group needs along `axis`: its padding, its spacing and its children.
    LayoutSizes GetSizes(int axis) const;
    void SetLayout() override;
    bool isVertical() const { return vertical_; }

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    void VisitGroupFields(FieldVisitor& visitor);

private:
    void SetChildrenAlongAxis(int axis) const;
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENGINE_COMPONENT(HorizontalLayoutGroup)
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    void VisitFields(FieldVisitor& visitor) override { VisitGroupFields(visitor); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    ENGINE_COMPONENT(VerticalLayoutGroup)
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    void VisitFields(FieldVisitor& visitor) override { VisitGroupFields(visitor); }
};

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

// Sizes its own rectangle on each fitted axis to what the layout group on its object needs
// (its children, spacing and padding), keeping the pivot where it is.
class ContentSizeFitter : public LayoutController {
    ENGINE_COMPONENT(ContentSizeFitter)
    void VisitFields(FieldVisitor& visitor) override;

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout() override;
};

// Runs every enabled layout group and fitter under `root` (itself included), parents first.
void ApplyLayouts(Transform& root);

}  // namespace Engine
