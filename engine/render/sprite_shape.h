// Sprite shapes: a spline of points drawn as a band of a set width along it (roads, pipes,
// hoses), and, when the spline is closed, its inside filled.
//
// Each point has a position and left and right tangents, local to the controller's object.
// Between two points the curve is the cubic from the point through its right tangent and the
// next point's left tangent. Tangent modes: Linear ignores the tangents (straight segments
// through the point); Continuous keeps the left tangent opposite to the right one (its own
// length); Broken uses both as given. The outline is tessellated again only after the spline
// or the controller's drawing fields change (Spline::version), not every frame.
//
// A shape draws with the world's sprites, in the same sorting layers and orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {

enum class ShapeTangentMode : std::uint8_t { Linear, Continuous, Broken };

class Spline {
public:
    struct Point {
        Vector3 position;
        Vector3 leftTangent;
        Vector3 rightTangent;
        ShapeTangentMode mode = ShapeTangentMode::Linear;
    };

    int GetPointCount() const { return static_cast<int>(points_.size()); }
    // Inserts before `index` (0..count); out-of-range indices append.
    void InsertPointAt(int index, Vector3 position);
    void RemovePointAt(int index);
    void Clear();

    // Readers and setters by index; an index out of range reads a default point and sets
    // nothing. Setting a value equal to the stored one does not count as a change.
    const Point& point(int index) const;
    Vector3 GetPosition(int index) const { return point(index).position; }
    Vector3 GetLeftTangent(int index) const { return point(index).leftTangent; }
    Vector3 GetRightTangent(int index) const { return point(index).rightTangent; }
    ShapeTangentMode GetTangentMode(int index) const { return point(index).mode; }
    void SetPosition(int index, Vector3 position);
    void SetLeftTangent(int index, Vector3 tangent);
    void SetRightTangent(int index, Vector3 tangent);
    void SetTangentMode(int index, ShapeTangentMode mode);

    // A closed spline joins its last point to its first.
    bool isOpenEnded() const { return openEnded_; }
    void SetOpenEnded(bool openEnded);

    // Grows on every change.
    std::uint64_t version() const { return version_; }

    // Points along the curve in local units, `samplesPerSegment` per segment (at least 1),
    // from the first point to the last (back to the first when closed, not repeating it).
    std::vector<Vector3> Tessellate(int samplesPerSegment) const;

private:
    Point* At(int index);
    std::vector<Point> points_;
    bool openEnded_ = true;
    std::uint64_t version_ = 1;
};

class SpriteShapeController : public EnabledKind<SpriteShapeController> {
public:
    SpriteShapeController();
    ENGINE_COMPONENT(SpriteShapeController)
    void VisitFields(FieldVisitor& visitor) override;

    Spline& spline() { return spline_; }
    const Spline& spline() const { return spline_; }

    // The band along the spline: its colour and full width in world units (0: none).
    Color edgeColor{0.35f, 0.35f, 0.38f, 1};
    float edgeWidth = 0.5f;
    // The inside of a closed spline (transparent: not filled).
    Color fillColor{1, 1, 1, 0};
    // Curve samples between two points.
    int samplesPerSegment = 16;
    int sortingOrder = 0;
    const std::string& sortingLayerName() const { return layer_.name(); }
    void SetSortingLayerName(std::string_view name) { layer_.SetName(name); }
    int sortingLayerIndex() const { return layer_.index(); }
    std::uint64_t creationOrder() const { return creation_; }

    // The tessellated outline in local units (made again only after a change), and how many
    // times it has been made.
    const std::vector<Vector3>& Outline() const;
    int tessellations() const { return tessellations_; }
    // The band's corners in local units, two per outline point (left side, right side).
    const std::vector<Vector2>& Band() const;
    // The inside of the outline cut into triangles (triples of outline indices), cut again
    // only with the outline: a transform moves the points, never the cut.
    const std::vector<int>& FillTriangles() const;

    // The world pass's source of enabled shapes (sorted with the sprites).
    static void CollectDrawables(std::vector<WorldDrawItem>& out);

private:
    void Refresh() const;
    Spline spline_;
    SortingLayerRef layer_;
    std::uint64_t creation_;
    mutable std::vector<Vector3> outline_;
    mutable std::vector<Vector2> band_;
    mutable std::vector<int> fillTriangles_;
    mutable std::uint64_t builtVersion_ = 0;
    mutable float builtWidth_ = -1;
    mutable int builtSamples_ = 0;
    mutable int tessellations_ = 0;
};

class Camera;
class RenderTarget;
namespace RenderInternal {
// Draws one shape through `camera` (the world pass calls it in sorting order).
void DrawSpriteShape(RenderTarget& target, const Camera& camera, const SpriteShapeController& shape);
}  // namespace RenderInternal

}  // namespace Engine
