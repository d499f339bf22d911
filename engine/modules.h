// The engine's module table: every engine module's declaration, in installation order.
// The composition root installs it with Runtime::InstallModules before the layers above
// install theirs (the test harness does the same for tests).
#pragma once

#include <vector>

#include "engine/core/runtime.h"

namespace Engine {

std::vector<ModuleDef> EngineModules();

}  // namespace Engine
