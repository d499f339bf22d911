// The framework's module table: every framework service's declaration, in installation order.
// The composition root installs it after the engine's (Runtime::InstallModules).
#pragma once

#include <vector>

#include "engine/core/runtime.h"

namespace Kormo {

std::vector<Engine::ModuleDef> FrameworkModules();

}  // namespace Kormo
