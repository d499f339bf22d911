// The path of points.
#include "game/toolkit/game_path.h"

#include <array>

#include "engine/core/fields.h"

namespace Game {

namespace {

constexpr std::array<Engine::EnumValue, 3> kPathTypes{{{"Linear", 0}, {"CatmullRom", 1}, {"CubicBezier", 2}}};
constexpr std::array<Engine::EnumValue, 4> kPathModes{
    {{"Ignore", 0}, {"Full3D", 1}, {"TopDown2D", 2}, {"Sidescroller2D", 3}}};

void Collect(Engine::Transform* t, std::vector<Engine::Handle<Engine::Transform>>& out) {
    for (int i = 0; i < t->childCount(); ++i) {
        Engine::Transform* child = t->GetChild(i);
        if (!child->gameObject()->activeSelf()) continue;
        out.emplace_back(child);
        Collect(child, out);
    }
}

}  // namespace

void Path::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Resolution", Resolution);
    v.Field("Type", Type, kPathTypes);
    v.Field("Mode", Mode, kPathModes);
}

void Path::Awake() {
    GetPoints();
}

void Path::GetPoints() {
    Points.clear();
    Points.emplace_back(transform());
    Collect(transform(), Points);
}

std::vector<Engine::Vector3> Path::GetPath() const {
    std::vector<Engine::Vector3> out;
    out.reserve(Points.size());
    for (const auto& p : Points)
        if (p) out.push_back(p->position());
    return out;
}

Engine::TweenHandle Path::DoPath(Engine::Transform* mover, float duration) const {
    if (!mover) return {};
    return Engine::Tween::Path(mover, GetPath(), duration, Type, Resolution);
}

}  // namespace Game
