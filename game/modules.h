// The game layer's modules, installed after the audio layer's.
#pragma once

#include <vector>

#include "engine/core/runtime.h"

namespace Game {

std::vector<Engine::ModuleDef> GameModules();

}  // namespace Game
