// A path of points (this object and its active descendants) that characters and the drag
// hint follow; callers build their own path tween from GetPath with Resolution, Type and Mode.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Game {

// How a path tween turns what follows it; kept in scene data for the callers (the engine's
// path tweens move without turning).
enum class PathMode : std::uint8_t { Ignore, Full3D, TopDown2D, Sidescroller2D };

class Path : public Engine::Component {
public:
    ENGINE_COMPONENT_NAMED(Path, "Game.Path")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    // Stores this object's transform and its active descendants' (depth first) in Points.
    void GetPoints();
    // The points' current world positions, in order (points destroyed since are left out).
    std::vector<Engine::Vector3> GetPath() const;
    // A path tween of `mover` along GetPath with this path's Resolution and Type.
    Engine::TweenHandle DoPath(Engine::Transform* mover, float duration) const;

    int Resolution = 10;
    Engine::PathType Type = Engine::PathType::CatmullRom;
    PathMode Mode = PathMode::Full3D;
    std::vector<Engine::Handle<Engine::Transform>> Points;
};

}  // namespace Game
