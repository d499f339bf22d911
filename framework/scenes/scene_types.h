// The scene module's component types that scene data may name.
#pragma once

namespace Kormo::SceneManagement {

// Registers SwitchBackToScene.
void RegisterSceneTypes();

}  // namespace Kormo::SceneManagement
