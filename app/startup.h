// The start-up hook table: every static start-up hook of the framework and the game,
// in the two phases around the first scene, in one fixed order.
#pragma once

#include "framework/core/startup_hooks.h"

namespace Professions {

// The table the application runs; each call returns a fresh table.
Kormo::StartupHooks MakeStartupHooks();

}  // namespace Professions
