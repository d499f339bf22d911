// The procedural spline: tangents from the points, copied into the sprite shape's spline.
#include "game/toolkit/procedural_spline.h"

#include <array>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/log.h"

namespace Game {

namespace {

// Keeps a sprite shape's spline in step with a row of point objects. OnEnable caches the
// controller's spline and builds one Connection per point; each Update then has the connections
// write tangents into the points' handle transforms and copies positions, tangents and modes into
// the spline. The handles thus carry the tangents between the two steps. Connections are built
// only in OnEnable, so a changed points list needs them rebuilt.
constexpr std::array<Engine::EnumValue, 3> kTangentModes{{{"Linear", 0}, {"Continuous", 1}, {"Broken", 2}}};

Engine::Vector3 LocalOf(const Engine::Handle<Engine::Transform>& t) {
    // A missing handle reads as a zero tangent.
    return t ? t->localPosition() : Engine::Vector3{};
}

}  // namespace

void SplinePoint::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tangetMode", tangetMode, kTangentModes);
    v.Field("rightTangent", rightTangent);
    v.Field("leftTangent", leftTangent);
    v.Field("initialLeft", initialLeft);
    v.Field("initialRight", initialRight);
}

Engine::Vector3 SplinePoint::LeftTangent() const {
    return LocalOf(leftTangent);
}

Engine::Vector3 SplinePoint::RightTangent() const {
    return LocalOf(rightTangent);
}

void SplinePoint::SetLeftTangent(Engine::Vector3 v) {
    if (leftTangent) leftTangent->SetLocalPosition(transform()->rotation() * v);
}

void SplinePoint::SetRightTangent(Engine::Vector3 v) {
    if (rightTangent) rightTangent->SetLocalPosition(transform()->rotation() * v);
}

bool Connection::UpdateTangents() {
    SplinePoint* p = point.Get();
    SplinePoint* prev = previous.Get();
    SplinePoint* nxt = next.Get();
    // An end point never had a neighbour on one side, which is fine; a neighbour that existed and
    // was destroyed is a failure. The has flags, recorded at construction, tell the two apart.
    if (!p || (hasPrevious_ && !prev) || (hasNext_ && !nxt)) return false;
    const Engine::Vector3 at = p->transform()->position();
    if (!prev) {
        if (!nxt) return true;
        const Engine::Vector3 towards = nxt->transform()->position();
        const Engine::Vector3 n = (at - towards).Normalized();
        // The normal points away from the next point, so the minus sign turns the tangent towards
        // it.
        p->SetRightTangent(n * -(Engine::Vector3::Distance(at, towards) / LENGTH));
        return true;
    }
    const Engine::Vector3 from = prev->transform()->position();
    const Engine::Vector3 n = (at - from).Normalized();
    p->SetLeftTangent(n * -(Engine::Vector3::Distance(at, from) / LENGTH));
    // Reuses the direction from the previous point, so both tangents lie on one line and the curve
    // has no kink here; only the length comes from the next point. With points at x 0, 3 and 9,
    // the middle one gets a left tangent of -1 and a right tangent of 2.
    if (nxt) p->SetRightTangent(n * (Engine::Vector3::Distance(at, nxt->transform()->position()) / LENGTH));
    return true;
}

void ProceduralSpline::VisitFields(Engine::FieldVisitor& v) {
    v.Field("controller", controller);
    v.Field("points", points);
}

void ProceduralSpline::OnEnable() {
    spline = controller ? &controller->spline() : nullptr;
    BuildConnections();
}

void ProceduralSpline::BuildConnections() {
    connections.clear();
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        connections.emplace_back(points[i].Get(), i > 0 ? points[i - 1].Get() : nullptr,
                                 i + 1 < n ? points[i + 1].Get() : nullptr);
}

void ProceduralSpline::Update() {
    UpdateSpline();
}

bool ProceduralSpline::Whole() const {
    // The spline pointer is a raw one into the controller, so the controller's handle must be
    // checked before the pointer is used. The size comparison catches points added or removed
    // since the connections were built.
    if (points.size() < 2 || !controller || !spline || connections.size() != points.size()) return false;
    for (const auto& p : points)
        if (!p) return false;
    return true;
}

void ProceduralSpline::UpdateSpline() {
    if (!Whole()) {
        if (!warned_)
            Engine::Log::Warning("ProceduralSpline on '" + gameObject()->name() +
                                 "': needs a controller and at least two points, all present (has " +
                                 std::to_string(points.size()) + "); the spline is not updated");
        warned_ = true;
        return;
    }
    warned_ = false;
    // Must come before the copy below, which reads the handles these calls move.
    for (Connection& c : connections) c.UpdateTangents();
    const int count = static_cast<int>(points.size());
    // The shape's spline takes exactly these points.
    while (spline->GetPointCount() > count) spline->RemovePointAt(spline->GetPointCount() - 1);
    while (spline->GetPointCount() < count) spline->InsertPointAt(spline->GetPointCount(), {});
    // Fills in every point, including those just inserted with an empty position. Positions are
    // copied in the point's local space, although the tangents were worked out from world
    // positions.
    for (int i = 0; i < count; ++i) {
        const SplinePoint& p = *points[static_cast<std::size_t>(i)];
        spline->SetPosition(i, p.Position());
        spline->SetLeftTangent(i, p.LeftTangent());
        spline->SetRightTangent(i, p.RightTangent());
        spline->SetTangentMode(i, p.TangentMode());
    }
}

}  // namespace Game
