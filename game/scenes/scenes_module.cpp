// The module behind scenes_module.h.
#include "game/scenes/scenes_module.h"

#include "game/scenes/player.h"
#include "game/scenes/professions.h"
#include "game/scenes/scenes.h"

namespace Game {

namespace {

// Chains four resets behind one module entry. The typed loader's reset is private, so it is
// reached through that loader's own module definition; the others are called directly.
void ResetScenes() {
    Kormo::SceneLoader::Module().reset();
    Profession::ClearCache();
    PlayerSkinData::ClearCache();
    PlayerCharacter::ResetID();
}

}  // namespace

Engine::ModuleDef ScenesModule() {
    return {.name = "GameScenes", .phases = {}, .reset = &ResetScenes};
}

}  // namespace Game
