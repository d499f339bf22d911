// Sprite shapes: the spline, its tessellation (cached by version) and its drawing.
#include "engine/render/sprite_shape.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/draw.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture_impl.h"

namespace Engine {

namespace {

// Turns spline points into an outline, a band of corners along it and triangles for its inside,
// and draws them through a camera. Edits raise the spline's version. The controller's getters
// compare that version, the edge width and the sample count with those of the last build, and
// remake the three lists together when one differs. Drawing reads through the same getters, so a
// change needs no separate call to take effect. Enabled shapes reach the world pass as items
// holding their sorting keys and a draw callback.
constexpr std::array<EnumValue, 3> kTangentModes{{
    {"Linear", 0},
    {"Continuous", 1},
    {"Broken", 2},
}};

// The weights sum to 1, so t = 0 gives p0 and t = 1 gives p3; at t = 0.5 they are 1/8, 3/8, 3/8
// and 1/8.
Vector3 CubicAt(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// The tangents a point really uses, by its mode.
Vector3 RightOf(const Spline::Point& p) {
    // A zero tangent puts the control point on the point itself. Between two Linear points the
    // curve is straight but its samples are uneven: t = 0.25 lies about 0.16 of the way along.
    return p.mode == ShapeTangentMode::Linear ? Vector3{} : p.rightTangent;
}

Vector3 LeftOf(const Spline::Point& p) {
    switch (p.mode) {
        case ShapeTangentMode::Linear:
            return {};
        case ShapeTangentMode::Continuous: {
            const float right = p.rightTangent.Magnitude();
            // So short a right tangent gives no direction, and dividing by its length would blow
            // up; the stored left tangent is used instead.
            if (right <= 1e-6f) return p.leftTangent;
            // Only the length of the left tangent counts here: right (1,0,0) with left (0,3,0)
            // gives (-3,0,0).
            return p.rightTangent * (-p.leftTangent.Magnitude() / right);
        }
        case ShapeTangentMode::Broken:
            return p.leftTangent;
    }
    return p.leftTangent;
}

}  // namespace

// The setters rely on null for a bad index. The pointer is good only until points are inserted or
// removed.
Spline::Point* Spline::At(int index) {
    if (index < 0 || index >= GetPointCount()) return nullptr;
    return &points_[static_cast<std::size_t>(index)];
}

const Spline::Point& Spline::point(int index) const {
    // One shared default point, so a bad index can still return a reference that outlives the
    // call.
    static const Point none;
    if (index < 0 || index >= GetPointCount()) return none;
    return points_[static_cast<std::size_t>(index)];
}

void Spline::InsertPointAt(int index, Vector3 position) {
    if (index < 0 || index > GetPointCount()) index = GetPointCount();
    points_.insert(points_.begin() + index, Point{.position = position});
    ++version_;
}

void Spline::RemovePointAt(int index) {
    if (index < 0 || index >= GetPointCount()) return;
    points_.erase(points_.begin() + index);
    ++version_;
}

void Spline::Clear() {
    // Clearing an empty spline leaves the version alone, so it causes no rebuild.
    if (points_.empty()) return;
    points_.clear();
    ++version_;
}

void Spline::SetPosition(int index, Vector3 position) {
    if (Point* p = At(index); p && !(p->position == position)) {
        p->position = position;
        ++version_;
    }
}

void Spline::SetLeftTangent(int index, Vector3 tangent) {
    if (Point* p = At(index); p && !(p->leftTangent == tangent)) {
        p->leftTangent = tangent;
        ++version_;
    }
}

void Spline::SetRightTangent(int index, Vector3 tangent) {
    if (Point* p = At(index); p && !(p->rightTangent == tangent)) {
        p->rightTangent = tangent;
        ++version_;
    }
}

void Spline::SetTangentMode(int index, ShapeTangentMode mode) {
    if (Point* p = At(index); p && p->mode != mode) {
        p->mode = mode;
        ++version_;
    }
}

void Spline::SetOpenEnded(bool openEnded) {
    if (openEnded_ == openEnded) return;
    openEnded_ = openEnded;
    ++version_;
}

std::vector<Vector3> Spline::Tessellate(int samplesPerSegment) const {
    std::vector<Vector3> out;
    const int n = GetPointCount();
    if (n == 0) return out;
    // Zero or negative counts become 1, which also keeps the division below from dividing by zero.
    const int samples = std::max(1, samplesPerSegment);
    // Two points have no separate way back, so a closed spline gets its extra segment only from
    // three points on. A single point has no segments and yields just itself.
    const int segments = openEnded_ ? n - 1 : (n > 2 ? n : n - 1);
    out.push_back(points_[0].position);
    for (int s = 0; s < segments; ++s) {
        const Point& a = points_[static_cast<std::size_t>(s)];
        // The remainder wraps to point 0 on the closing segment only.
        const Point& b = points_[static_cast<std::size_t>((s + 1) % n)];
        const Vector3 p1 = a.position + RightOf(a), p2 = b.position + LeftOf(b);
        const bool closing = !openEnded_ && s == segments - 1 && segments == n;
        // Sampling starts at 1 because the segment's start is already in the list. With 16
        // samples, four points give 1 + 3 * 16 = 49 when open and 1 + 4 * 16 - 1 = 64 when closed.
        for (int i = 1; i <= samples; ++i) {
            if (closing && i == samples) break;  // the first point again
            out.push_back(CubicAt(a.position, p1, p2, b.position, static_cast<float>(i) / samples));
        }
    }
    return out;
}

SpriteShapeController::SpriteShapeController() : creation_(NextSortingCreation()) {}

// The spline is copied out to lists, shown to the visitor, then written back through the setters.
// Values the visitor left alone compare equal there, so they don't raise the version.
void SpriteShapeController::VisitFields(FieldVisitor& v) {
    // The spline as parallel lists, one entry per point.
    std::vector<Vector3> positions, lefts, rights;
    std::vector<std::string> modes;
    for (int i = 0; i < spline_.GetPointCount(); ++i) {
        const Spline::Point& p = spline_.point(i);
        positions.push_back(p.position);
        lefts.push_back(p.leftTangent);
        rights.push_back(p.rightTangent);
        // The mode's value is the index here, so the table must keep the enum's order.
        modes.emplace_back(kTangentModes[static_cast<std::size_t>(p.mode)].name);
    }
    v.Field("points", positions);
    v.Field("leftTangents", lefts);
    v.Field("rightTangents", rights);
    v.Field("tangentModes", modes);
    bool openEnded = spline_.isOpenEnded();
    v.Field("openEnded", openEnded);
    spline_.SetOpenEnded(openEnded);
    // The length of the positions list decides the point count. Surplus points go from the end, so
    // the remaining indices stay put.
    while (spline_.GetPointCount() > static_cast<int>(positions.size()))
        spline_.RemovePointAt(spline_.GetPointCount() - 1);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const int at = static_cast<int>(i);
        if (at >= spline_.GetPointCount()) spline_.InsertPointAt(at, positions[i]);
        spline_.SetPosition(at, positions[i]);
        // When a tangent list is shorter than the positions, the points beyond it keep the
        // tangents they have.
        if (i < lefts.size()) spline_.SetLeftTangent(at, lefts[i]);
        if (i < rights.size()) spline_.SetRightTangent(at, rights[i]);
        if (i >= modes.size()) continue;
        auto known = std::find_if(kTangentModes.begin(), kTangentModes.end(),
                                  [&](const EnumValue& m) { return m.name == modes[i]; });
        if (known != kTangentModes.end())
            spline_.SetTangentMode(at, static_cast<ShapeTangentMode>(known->value));
        else
            Log::Error("SpriteShapeController on '" + (gameObject() ? gameObject()->name() : std::string()) +
                       "': unknown tangent mode '" + modes[i] + "' at point " + std::to_string(i) +
                       "; the point keeps its mode");
    }
    v.Field("edgeColor", edgeColor);
    v.Field("edgeWidth", edgeWidth);
    v.Field("fillColor", fillColor);
    v.Field("samplesPerSegment", samplesPerSegment);
    layer_.Visit(v);
    v.Field("sortingOrder", sortingOrder);
}

void SpriteShapeController::Refresh() const {
    // The built version starts at 0 and a spline's at 1, so the first call builds. Colours and
    // sorting order are missing here because they are read afresh for drawing.
    if (builtVersion_ == spline_.version() && builtWidth_ == edgeWidth && builtSamples_ == samplesPerSegment)
        return;
    builtVersion_ = spline_.version();
    builtWidth_ = edgeWidth;
    builtSamples_ = samplesPerSegment;
    ++tessellations_;
    outline_ = spline_.Tessellate(samplesPerSegment);
    band_.clear();
    const std::size_t n = outline_.size();
    const bool closed = !spline_.isOpenEnded() && n > 2;
    const float half = edgeWidth / 2;
    // A single sample has no direction, so it gets no band.
    for (std::size_t i = 0; i < n && n > 1; ++i) {
        // The side direction at a sample: across the chord through its neighbours.
        const std::size_t prev = i > 0 ? i - 1 : (closed ? n - 1 : 0);
        // A closed outline wraps round to its other end; an open one uses the end sample itself,
        // which leaves a one-sided chord there.
        const std::size_t next = i + 1 < n ? i + 1 : (closed ? 0 : n - 1);
        Vector2 d{outline_[next].x - outline_[prev].x, outline_[next].y - outline_[prev].y};
        d = d.Normalized();
        // The direction turned a quarter left: for d = (1,0) and width 0.5 the side is (0,0.25),
        // so the left corner is pushed first.
        const Vector2 side{-d.y * half, d.x * half};
        const Vector2 p{outline_[i].x, outline_[i].y};
        band_.push_back(p + side);
        band_.push_back(p - side);
    }
    std::vector<Vector2> flat;
    flat.reserve(n);
    // Keeps the outline's order, so triangle indices into this list fit the outline too.
    for (const Vector3& p : outline_) flat.push_back({p.x, p.y});
    RenderInternal::Triangulate(flat, fillTriangles_);
}

const std::vector<Vector3>& SpriteShapeController::Outline() const {
    Refresh();
    return outline_;
}

const std::vector<Vector2>& SpriteShapeController::Band() const {
    Refresh();
    return band_;
}

const std::vector<int>& SpriteShapeController::FillTriangles() const {
    Refresh();
    return fillTriangles_;
}

namespace RenderInternal {

// The fill is drawn before the band, so the band covers the border of the fill.
void DrawSpriteShape(RenderTarget& target, const Camera& camera, const SpriteShapeController& shape) {
    const std::vector<Vector3>& outline = shape.Outline();
    const std::vector<Vector2>& band = shape.Band();
    const Transform* t = shape.transform();
    const Matrix4x4 m = t->localToWorldMatrix();
    auto screen = [&](Vector3 local) {
        const Vector3 s = camera.WorldToScreenPoint(m.MultiplyPoint(local));
        return Vector2{s.x, s.y};
    };
    const bool closed = !shape.spline().isOpenEnded() && outline.size() > 2;
    if (closed && shape.fillColor.a > 0) {
        std::vector<Vector2> poly;
        poly.reserve(outline.size());
        for (const Vector3& p : outline) poly.push_back(screen(p));
        // The indices were made in local space but fit the screen points, which have the same
        // order and count.
        target.DrawTriangles(poly, shape.FillTriangles(), shape.fillColor);
    }
    if (shape.edgeWidth <= 0 || shape.edgeColor.a <= 0 || band.size() < 4) return;
    const std::size_t samples = band.size() / 2;
    // A closed band has one more quad, from the last sample to the first: 64 samples give 64
    // quads, while an open 49 give 48.
    const std::size_t quads = closed ? samples : samples - 1;
    for (std::size_t i = 0; i < quads; ++i) {
        const std::size_t j = (i + 1) % samples;
        // Left i, left j, right j, right i runs round the quad; another order could make its sides
        // cross.
        const Vector2 quad[4] = {screen({band[2 * i].x, band[2 * i].y, 0}),
                                 screen({band[2 * j].x, band[2 * j].y, 0}),
                                 screen({band[2 * j + 1].x, band[2 * j + 1].y, 0}),
                                 screen({band[2 * i + 1].x, band[2 * i + 1].y, 0})};
        target.DrawPolygon(quad, shape.edgeColor);
    }
}

}  // namespace RenderInternal

}  // namespace Engine

namespace Engine {

void SpriteShapeController::CollectDrawables(std::vector<WorldDrawItem>& out) {
    ForEachEnabled([&](SpriteShapeController& shape) {
        // The item holds the shape's address, so it must be used while the shape still exists.
        out.push_back({&shape, shape.sortingLayerIndex(), shape.sortingOrder, shape.creation_,
                       [](const Component& c, RenderTarget& target, const Camera& camera) {
                           // The cast relies on the callback being given the component of its own
                           // item.
                           RenderInternal::DrawSpriteShape(target, camera,
                                                           static_cast<const SpriteShapeController&>(c));
                       }});
    });
}

}  // namespace Engine
