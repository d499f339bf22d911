// A sprite-shape spline whose tangents are computed from its points every frame: each
// point's tangents point a third of the way towards its neighbours, so the outline bends
// smoothly through the points.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite_shape.h"

namespace Game {

// One point of the spline; its tangents are the local positions of two handle children.
class SplinePoint : public Engine::Component {
public:
    ENGINE_COMPONENT(SplinePoint)
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Vector3 Position() const { return transform()->localPosition(); }
    Engine::Vector3 LeftTangent() const;
    Engine::Vector3 RightTangent() const;
    Engine::ShapeTangentMode TangentMode() const { return tangetMode; }
    // The handle's local position becomes `v` turned by the point's world rotation.
    void SetLeftTangent(Engine::Vector3 v);
    void SetRightTangent(Engine::Vector3 v);

    Engine::ShapeTangentMode tangetMode = Engine::ShapeTangentMode::Continuous;
    Engine::Handle<Engine::Transform> rightTangent;
    Engine::Handle<Engine::Transform> leftTangent;
    Engine::Vector3 initialLeft;
    Engine::Vector3 initialRight;
};

// A point and its neighbours (none before the first point, none after the last).
class Connection {
public:
    static constexpr float LENGTH = 3;

    Connection(SplinePoint* point, SplinePoint* previous, SplinePoint* next)
        : point(point), previous(previous), next(next) {}
    // Sets the point's tangents from the world positions of it and its neighbours; false
    // when the point or a neighbour is gone.
    bool UpdateTangents();

    Engine::Handle<SplinePoint> point;
    Engine::Handle<SplinePoint> previous;
    Engine::Handle<SplinePoint> next;

private:
    bool hasPrevious_ = previous.Id().generation != 0;
    bool hasNext_ = next.Id().generation != 0;
};

class ProceduralSpline : public Engine::Component {
public:
    ENGINE_COMPONENT(ProceduralSpline)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void Update() override;

    // Recomputes the tangents and copies the points into the controller's spline. With
    // fewer than two points (or a point or the controller gone) it does nothing and logs
    // once, until the spline is whole again.
    void UpdateSpline();

    Engine::Handle<Engine::SpriteShapeController> controller;
    std::vector<Engine::Handle<SplinePoint>> points;
    std::vector<Connection> connections;
    Engine::Spline* spline = nullptr;

private:
    bool Whole() const;
    void BuildConnections();
    bool warned_ = false;
};

}  // namespace Game
