// The list behind tutorials_types.h.
#include "game/tutorials/tutorials_types.h"

#include "engine/core/typeregistry.h"
#include "game/tutorials/finger.h"

namespace Game::Tutorials {

void RegisterTutorialTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<Kormo_Tutorials::Finger>();
}

}  // namespace Game::Tutorials
