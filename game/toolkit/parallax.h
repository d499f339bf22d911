// An endless scrolling background of tiled layers, and a helper that keeps one sorting
// group in front of or behind another by height.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"

namespace Game {

// One layer: the children of `root` are its tiles, left to right.
struct ParalaxLayer {
    // Moves every tile by speedMultiplier x delta towards negative x (along its own x axis),
    // then recycles at most one tile: the first, once it is left of -leftBorder, goes behind
    // the last at tileSize spacing.
    void Move(float delta);
    void VisitFields(Engine::FieldVisitor& visitor);

    Engine::Handle<Engine::Transform> root;
    float leftBorder = 10;
    float tileSize = 10;
    float speedMultiplier = 1;

private:
    void CheckBounds();
};

class Background : public Engine::Component {
public:
    ENGINE_COMPONENT(Background)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Moves every layer by speed x the frame's scaled delta time.
    void Update() override;

    float speed = 1;
    std::vector<ParalaxLayer> layers;
};

// Every frame: a target higher than relativeTo draws just behind it, otherwise (equal
// heights included) just in front.
class ChangeSortingOrderRelativeAlongY : public Engine::Component {
public:
    ENGINE_COMPONENT(ChangeSortingOrderRelativeAlongY)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Update() override;

    Engine::Handle<Engine::SortingGroup> target;
    Engine::Handle<Engine::SortingGroup> relativeTo;
    float heightOffset = 0;
};

}  // namespace Game
