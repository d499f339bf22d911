// Registration of the render module's component types.
#include "engine/render/render_types.h"

#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/sprite_shape.h"
#include "engine/render/virtual_camera.h"

namespace Engine {

// Passes each listed component class to TypeRegistry as a template argument; a new render
// component that scene data should be able to name needs its own line here.
void RegisterRenderTypes() {
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<SpriteRenderer>();
    TypeRegistry::Register<SortingGroup>();
    TypeRegistry::Register<WorldRectMask>();
    TypeRegistry::Register<VirtualCamera>();
    TypeRegistry::Register<SpriteShapeController>();
}

}  // namespace Engine
