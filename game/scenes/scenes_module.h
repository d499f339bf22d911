// The scene layer's module declaration: its reset forgets the typed loader's subscribers, the
// cached profession and skin assets, and the chosen kid (a new run starts with Zumbel).
#pragma once

#include "engine/core/runtime.h"

namespace Game {

Engine::ModuleDef ScenesModule();

}  // namespace Game
