// The framework's own start-up hooks, in the two phases around the first scene. The
// application adds what it owns (the scene-offer catalogue, for one) to this table, and
// the framework's test boot runs the same table, so the two cannot drift apart.
#pragma once

#include "framework/core/startup_hooks.h"

namespace Kormo {

// A fresh table of the framework's hooks, in their fixed order.
StartupHooks FrameworkStartupHooks();

// For a start straight into a scene other than the boot scene: moves the hooks that install
// the voice-clip storage before the first scene. The normal start makes the clips ready
// behind the boot scene's transition; a scene loaded first asks for its sounds as it wakes.
void InstallClipStorageBeforeFirstScene(StartupHooks& hooks);

}  // namespace Kormo
