// The list behind scenes_types.h.
#include "game/scenes/scenes_types.h"

#include "engine/core/typeregistry.h"
#include "game/scenes/characters.h"
#include "game/scenes/player.h"
#include "game/scenes/scene_switcher.h"

namespace Game {

// Registers the scene layer's components by type and binds some of their methods to the names that
// scene data calls them by. It has to run before scene data with these components is loaded, and
// each type is registered ahead of its operations.
void RegisterScenesTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<SceneSwitcher>();
    // Switch is overloaded; the cast picks the one without parameters, which uses the component's
    // own target and fade.
    TypeRegistry::RegisterOperation<SceneSwitcher>(
        "Switch", static_cast<void (SceneSwitcher::*)()>(&SceneSwitcher::Switch));
    TypeRegistry::Register<Kormo::SceneManagement::GoToSceneButton>();
    TypeRegistry::Register<PlayerCharacter>();
    TypeRegistry::RegisterOperation<PlayerCharacter>("UpdateSkin", &PlayerCharacter::UpdateSkin);
    TypeRegistry::Register<PlayerAnimations>();
    PlayerAnimations::RegisterOperations();
    TypeRegistry::Register<BaseCharacterController>();
    TypeRegistry::RegisterOperation<BaseCharacterController>("Rotate", &BaseCharacterController::Rotate);
    TypeRegistry::RegisterOperation<BaseCharacterController>("ClickSimulate",
                                                             &BaseCharacterController::ClickSimulate);
    // The casts here and below choose the overloads that take text, since the address of an
    // overloaded method is ambiguous without one.
    TypeRegistry::RegisterOperation<BaseCharacterController>(
        "Speak",
        static_cast<void (BaseCharacterController::*)(const std::string&)>(&BaseCharacterController::Speak));
    TypeRegistry::RegisterOperation<BaseCharacterController>(
        "PlayAnimation", static_cast<void (BaseCharacterController::*)(std::string_view)>(
                             &BaseCharacterController::PlayAnimation));
}

}  // namespace Game
