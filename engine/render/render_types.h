// The render module's component types that scene data may name.
#pragma once

namespace Engine {

// Registers Camera, SpriteRenderer, SortingGroup, WorldRectMask, VirtualCamera and
// SpriteShapeController.
void RegisterRenderTypes();

}  // namespace Engine
