// Layout groups and the content-size fitter.
#include "engine/ui/layout.h"

#include <algorithm>
#include <vector>

#include "engine/core/fields.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace {

// Works out how large UI rectangles want to be and writes their positions and sizes. ApplyLayouts
// collects the enabled controllers under a root and runs them from the shallowest down, so a
// parent has placed its children before they lay out their own. Measuring goes down the tree by
// recursion: a group's GetSizes asks GetLayoutSizes about its children, which asks the groups on
// them. Both kinds of controller finish the horizontal axis before the vertical one, because the
// height of wrapped text depends on the width just written.
constexpr EnumValue kAnchors[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                  {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                  {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
// The numbers match the values of FitMode in the header, so a new mode needs an entry in both
// places.
constexpr EnumValue kFitModes[] = {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};

// Returns a reference so that callers can assign through it; the const overload below also accepts
// temporaries such as `rect().size()`.
float& On(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float On(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// The children a group lays out: active, with a rectangle, not ignoring layout.
void LayoutChildren(const Transform& t, std::vector<RectTransform*>& out) {
    out.clear();
    for (int i = 0; i < t.childCount(); ++i) {
        // A child with a plain Transform fails the cast and takes no space.
        auto* rt = dynamic_cast<RectTransform*>(t.GetChild(i));
        // Looks at the child's own active flag, so a group under an inactive parent still measures
        // its children.
        if (!rt || !rt->gameObject()->activeSelf() || rt->gameObject()->IsDestroying()) continue;
        if (auto* e = rt->GetComponent<LayoutElement>(); e && e->isActiveAndEnabled() && e->ignoreLayout)
            continue;
        out.push_back(rt);
    }
}

const HorizontalOrVerticalLayoutGroup* GroupOn(const GameObject& object) {
    // The cast to the shared base finds rows and columns alike. The first enabled group in
    // component order wins; a disabled one is passed over.
    for (const auto& c : object.components())
        if (auto* g = dynamic_cast<const HorizontalOrVerticalLayoutGroup*>(c.get());
            g && g->isActiveAndEnabled())
            return g;
    return nullptr;
}

int Depth(const Transform* t) {
    int depth = 0;
    // Counts ancestors up to the top of the hierarchy, not up to the root being laid out. That is
    // enough for sorting, since only the differences between depths matter.
    for (t = t->parent(); t; t = t->parent()) ++depth;
    return depth;
}

// A text asks for its width on one line, and for its height wrapped at its own width.
float PreferredTextSize(const Text& text, const RectTransform& rt, int axis) {
    // Empty text asks for nothing on either axis, not even the height of one line.
    if (text.text.empty()) return 0;
    TextRequest request;
    request.text = text.text;
    request.font = text.font;
    request.fontSize = static_cast<float>(text.fontSize);
    request.richText = text.richText;
    request.wrap = false;
    // The width request stays unwrapped even for wrapping text. The height request reads the
    // current rectangle, so the width has to be set first.
    if (axis == 1 && text.wrap) {
        request.wrap = true;
        request.boxSize = {rt.rect().width, 0};
    }
    const TextResult result = TextRenderer::Render(request);
    return axis == 0 ? result.size.x : result.size.y;
}

// The rectangle's size on `axis` becomes `size`, its anchors and pivot kept.
void SetSize(RectTransform& rt, int axis, float size) {
    // A rectangle's size is its size delta plus the parent's size times the anchor span. With a
    // parent 400 wide, anchors at 0.25 and 0.75 and a wanted size of 300, the delta becomes 300 -
    // 400 * 0.5 = 100.
    const float anchorSpan = On(rt.anchorMax, axis) - On(rt.anchorMin, axis);
    On(rt.sizeDelta, axis) = size - On(rt.ParentRect().size(), axis) * anchorSpan;
}

// Places a child from the group's top-left corner: `pos` from the left (x) or down from the
// top (y). A negative size moves it only, keeping its size delta.
void SetChildAlongAxis(RectTransform& rt, int axis, float pos, float size) {
    // With both anchors on one point the span is zero, so from here on the size delta is the size
    // itself.
    rt.anchorMin = rt.anchorMax = {0, 1};
    if (size < 0)
        size = On(rt.sizeDelta, axis);
    else
        On(rt.sizeDelta, axis) = size;
    // The anchored position is that of the pivot, so the part of the child before the pivot is
    // added. With pos 10, size 100 and a centred pivot, x is 60. The y axis points up, hence the
    // minus signs and the distance from the pivot to the top edge.
    if (axis == 0)
        rt.anchoredPosition.x = pos + size * rt.pivot.x;
    else
        rt.anchoredPosition.y = -pos - size * (1 - rt.pivot.y);
}

}  // namespace

void LayoutElement::VisitFields(FieldVisitor& v) {
    v.Field("ignoreLayout", ignoreLayout);
    v.Field("minWidth", minWidth);
    v.Field("minHeight", minHeight);
    v.Field("preferredWidth", preferredWidth);
    v.Field("preferredHeight", preferredHeight);
    v.Field("flexibleWidth", flexibleWidth);
    v.Field("flexibleHeight", flexibleHeight);
}

LayoutSizes GetLayoutSizes(const RectTransform& rt, int axis) {
    LayoutSizes sizes;
    // An enabled group hides a text on the same object: the text is measured only when there is no
    // such group.
    if (const auto* group = GroupOn(*rt.gameObject()))
        sizes = group->GetSizes(axis);
    else if (const Text* text = rt.GetComponent<Text>(); text && text->isActiveAndEnabled())
        sizes.preferred = PreferredTextSize(*text, rt, axis);
    if (auto* e = rt.GetComponent<LayoutElement>(); e && e->isActiveAndEnabled()) {
        const float min = axis == 0 ? e->minWidth : e->minHeight;
        const float preferred = axis == 0 ? e->preferredWidth : e->preferredHeight;
        const float flexible = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        // Each value overrides separately. A text that prefers 120 with a minWidth of 150 and the
        // rest negative ends with min 150 and, through the last step, preferred 150.
        if (min >= 0) sizes.min = min;
        if (preferred >= 0) sizes.preferred = preferred;
        if (flexible >= 0) sizes.flexible = flexible;
    }
    // Keeps min no larger than preferred, which the interpolation in SetChildrenAlongAxis relies
    // on.
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    return sizes;
}

void HorizontalOrVerticalLayoutGroup::VisitGroupFields(FieldVisitor& v) {
    v.Field("paddingLeft", padding.left);
    v.Field("paddingRight", padding.right);
    v.Field("paddingTop", padding.top);
    v.Field("paddingBottom", padding.bottom);
    v.Field("spacing", spacing);
    v.Field("childAlignment", childAlignment, kAnchors);
    v.Field("childControlWidth", childControlWidth);
    v.Field("childControlHeight", childControlHeight);
    v.Field("childForceExpandWidth", childForceExpandWidth);
    v.Field("childForceExpandHeight", childForceExpandHeight);
}

namespace {

// One child's sizes after the group's control and expand settings. Measuring and placing both get
// them from SizesOfChild, so the totals agree with the cells handed out.
struct ChildSizes {
    float min, preferred, flexible;
};

ChildSizes SizesOfChild(const RectTransform& child, int axis, bool control, bool expand) {
    ChildSizes s{};
    if (control) {
        const LayoutSizes l = GetLayoutSizes(child, axis);
        s = {l.min, l.preferred, l.flexible};
    } else {
        // Equal min and preferred keep an uncontrolled child's cell from shrinking below the
        // child's own size.
        s.min = s.preferred = On(child.sizeDelta, axis);
    }
    if (expand) s.flexible = std::max(s.flexible, 1.f);
    return s;
}

}  // namespace

LayoutSizes HorizontalOrVerticalLayoutGroup::GetSizes(int axis) const {
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // True for a row on axis 0 and a column on axis 1: sizes add up along the group, and the
    // largest counts across it.
    const bool along = vertical_ == (axis == 1);
    std::vector<RectTransform*> children;
    LayoutChildren(*transform(), children);
    LayoutSizes total;
    for (RectTransform* child : children) {
        const ChildSizes s = SizesOfChild(*child, axis, control, expand);
        if (along) {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    // The count is unsigned, so subtracting one from an empty list would wrap to a huge number.
    // Three children of 50 with spacing 5 and padding 10 on both sides need 150 + 10 + 20 = 180.
    if (along && children.size() > 1) {
        const float gaps = spacing * static_cast<float>(children.size() - 1);
        total.min += gaps;
        total.preferred += gaps;
    }
    total.min += pad;
    total.preferred += pad;
    return total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    if (!gameObject()->rectTransform()) return;
    // Horizontal first: the vertical pass measures wrapped text at the widths this call sets.
    SetChildrenAlongAxis(0);
    SetChildrenAlongAxis(1);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) const {
    const RectTransform& self = *gameObject()->rectTransform();
    const float size = On(self.rect().size(), axis);
    const float padStart = axis == 0 ? padding.left : padding.top;
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const float inner = size - pad;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // 0 at the start (left, top), 0.5 centred, 1 at the end (right, bottom).
    const int anchor = static_cast<int>(childAlignment);
    // The anchors are numbered row by row in threes. LowerCenter is 7: 7 % 3 = 1 gives 0.5 across,
    // and 7 / 3 = 2 gives 1 down.
    const float alignment = (axis == 0 ? anchor % 3 : anchor / 3) * 0.5f;
    std::vector<RectTransform*> children;
    LayoutChildren(*transform(), children);

    if (vertical_ != (axis == 1)) {
        // Across the group: each child on its own.
        for (RectTransform* child : children) {
            const ChildSizes s = SizesOfChild(*child, axis, control, expand);
            // A flexible child may fill the inner space; another stops at its preferred size. With
            // inner 100, min 20 and preferred 60 it gets 60, and centring starts it 20 after the
            // padding. A min above inner makes it overflow.
            const float required = Mathf::Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            const float start = padStart + (inner - required) * alignment;
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // The child keeps its own size and is aligned inside the cell.
                const float inCell = (required - On(child->sizeDelta, axis)) * alignment;
                SetChildAlongAxis(*child, axis, start + inCell, -1);
            }
        }
        return;
    }

    const LayoutSizes total = GetSizes(axis);
    float pos = padStart;
    float flexibleMultiplier = 0;
    // The totals already contain the padding, so they are compared with the full size and not with
    // `inner`.
    const float surplus = size - total.preferred;
    if (surplus > 0) {
        // Without flexible children the surplus shifts the whole run by the alignment; otherwise
        // it is shared out. A surplus of 120 over 3 shares adds 40 per share.
        if (total.flexible <= 0)
            pos = padStart + surplus * alignment;
        else
            flexibleMultiplier = surplus / total.flexible;
    }
    float minToPreferred = 0;
    // Equal totals would divide by zero; each child's min then equals its preferred size, so 0
    // serves. With totals 100 and 200 and a size of 150 the factor is 0.5, and a child of min 20
    // and preferred 60 gets 40. Below the total min the children keep their min and overflow.
    if (total.min != total.preferred)
        minToPreferred = Mathf::Clamp01((size - total.min) / (total.preferred - total.min));
    for (RectTransform* child : children) {
        const ChildSizes s = SizesOfChild(*child, axis, control, expand);
        const float childSize =
            Mathf::Lerp(s.min, s.preferred, minToPreferred) + s.flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float inCell = (childSize - On(child->sizeDelta, axis)) * alignment;
            SetChildAlongAxis(*child, axis, pos + inCell, -1);
        }
        // Advances by the cell, not by the child's own size, so uncontrolled children stay evenly
        // spread.
        pos += childSize + spacing;
    }
}

void ContentSizeFitter::VisitFields(FieldVisitor& v) {
    v.Field("horizontalFit", horizontalFit, kFitModes);
    v.Field("verticalFit", verticalFit, kFitModes);
}

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = gameObject()->rectTransform();
    if (!rt) return;
    for (int axis = 0; axis < 2; ++axis) {
        const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
        if (mode == FitMode::Unconstrained) continue;
        // Measured inside the loop, so the height request sees the width fitted in the first
        // round.
        const LayoutSizes s = GetLayoutSizes(*rt, axis);
        SetSize(*rt, axis, mode == FitMode::MinSize ? s.min : s.preferred);
    }
}

void ApplyLayouts(Transform& root) {
    struct Entry {
        int depth;
        int rank;   // on one object the fitter sizes it before its group places the children
        int index;  // then the order they were enabled
        LayoutController* controller;
    };
    // Kept between calls, so that the layouts run for every draw and hit test allocate nothing.
    static std::vector<Entry> found;
    // The list is shared by all calls, so a SetLayout must not call ApplyLayouts: the inner call
    // would clear the list being walked.
    found.clear();
    LayoutController::ForEachEnabled([&](LayoutController& c) {
        if (c.IsDestroying()) return;
        Transform* t = c.transform();
        if (t != &root && !t->IsChildOf(&root)) return;
        const int rank = dynamic_cast<ContentSizeFitter*>(&c) ? 0 : 1;
        // The list's size before the push serves as the index. It settles ties, which std::sort
        // alone may leave in any order.
        found.push_back({Depth(t), rank, static_cast<int>(found.size()), &c});
    });
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.index < b.index;
    });
    for (const Entry& e : found) e.controller->SetLayout();
}

}  // namespace Engine
