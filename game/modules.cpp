// The game layer's module list.
#include "game/modules.h"

#include "game/tutorials/tutorials_module.h"

namespace Game {

std::vector<Engine::ModuleDef> GameModules() {
    return {Tutorials::TutorialsModule()};
}

}  // namespace Game
