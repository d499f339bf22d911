// The module behind tutorials_module.h.
#include "game/tutorials/tutorials_module.h"

#include "game/tutorials/finger.h"

namespace Game::Tutorials {

Engine::ModuleDef TutorialsModule() {
    return {.name = "GameTutorials", .phases = {}, .reset = [] { Kormo_Tutorials::FingerManager::Reset(); }};
}

}  // namespace Game::Tutorials
