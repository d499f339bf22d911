// The audio layer's modules, installed after the framework's.
#pragma once

#include <vector>

#include "engine/core/runtime.h"

namespace Kormo::Audio {

std::vector<Engine::ModuleDef> AudioModules();

}  // namespace Kormo::Audio
