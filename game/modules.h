// The game layer's modules, installed after the audio layer's.
#pragma once

#include <vector>

#include "engine/core/runtime.h"

namespace Game {

std::vector<Engine::ModuleDef> GameModules();

// Installs every layer's module table in order: the engine's, the framework's, the audio
// layer's, then the game's. What the program and the game's tests both run.
void InstallAllModules();

}  // namespace Game
