// Registration of the scene module's component types.
#include "framework/scenes/scene_types.h"

#include "engine/core/typeregistry.h"
#include "framework/scenes/transitions.h"

namespace Kormo::SceneManagement {

void RegisterSceneTypes() {
    Engine::TypeRegistry::Register<SwitchBackToScene>();
}

}  // namespace Kormo::SceneManagement
