// Parallax layers and the sorting helper.
#include "game/toolkit/parallax.h"

#include "engine/core/fields.h"
#include "engine/core/time.h"

namespace Game {

// Scrolls layers of tiles without end and orders one sorting group against another.
// Background::Update hands each layer a distance, the layer shifts its tiles, and CheckBounds then
// moves a tile that has left to the far end. Sibling order is the layer's only record of which
// tile is leftmost.
void ParalaxLayer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("root", root);
    v.Field("leftBorder", leftBorder);
    v.Field("tileSize", tileSize);
    v.Field("speedMultiplier", speedMultiplier);
}

void ParalaxLayer::Move(float delta) {
    if (!root) return;
    Engine::Transform* r = root.Get();
    for (int i = 0; i < r->childCount(); ++i) {
        Engine::Transform* tile = r->GetChild(i);
        const Engine::Vector3 step = tile->localRotation() * Engine::Vector3{-speedMultiplier * delta, 0, 0};
        tile->SetLocalPosition(tile->localPosition() + step);
    }
    CheckBounds();
}

void ParalaxLayer::CheckBounds() {
    Engine::Transform* r = root.Get();
    if (r->childCount() == 0) return;
    Engine::Transform* first = r->GetChild(0);
    // With leftBorder and tileSize 10 and tiles at -10.2, -0.2 and 9.8, the first goes to 19.8.
    // All tiles have already moved, so lastX is current and the spacing holds.
    if (first->localPosition().x >= -leftBorder) return;
    const float lastX = r->GetChild(r->childCount() - 1)->localPosition().x;
    first->SetAsLastSibling();
    first->SetLocalPosition({lastX + tileSize, 0, 0});
}

void Background::VisitFields(Engine::FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("layers", layers);
}

void Background::Update() {
    for (ParalaxLayer& layer : layers) layer.Move(speed * Engine::Time::deltaTime());
}

void ChangeSortingOrderRelativeAlongY::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("relativeTo", relativeTo);
    v.Field("heightOffset", heightOffset);
}

void ChangeSortingOrderRelativeAlongY::Update() {
    if (!target || !relativeTo) return;
    const bool higher = target->transform()->position().y > relativeTo->transform()->position().y;
    // One step either side of relativeTo's order, recomputed from it each frame, so changes to
    // that order are followed.
    target->sortingOrder = relativeTo->sortingOrder + (higher ? -1 : 1);
}

}  // namespace Game
