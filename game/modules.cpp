// The game layer's module list.
#include "game/modules.h"

#include "audio/modules.h"
#include "engine/modules.h"
#include "framework/modules.h"
#include "game/scenes/scenes_module.h"
#include "game/tutorials/tutorials_module.h"

namespace Game {

// Builds a new list on each call, tutorials before scenes, and passes it to the runtime as the
// last of four tables, after those of the engine, framework and audio layers.
std::vector<Engine::ModuleDef> GameModules() {
    return {Tutorials::TutorialsModule(), ScenesModule()};
}

void InstallAllModules() {
    Engine::Runtime::InstallModules(Engine::EngineModules());
    Engine::Runtime::InstallModules(Kormo::FrameworkModules());
    Engine::Runtime::InstallModules(Kormo::Audio::AudioModules());
    Engine::Runtime::InstallModules(GameModules());
}

}  // namespace Game
