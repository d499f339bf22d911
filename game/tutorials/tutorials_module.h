// The finger tutorials' module declaration: its reset forgets the finger pool, whose
// objects and draw pass a runtime reset has removed.
#pragma once

#include "engine/core/runtime.h"

namespace Game::Tutorials {

Engine::ModuleDef TutorialsModule();

}  // namespace Game::Tutorials
