// The framework core's component types that scene data may name.
#pragma once

namespace Kormo {

// Registers PauseButton and PauseToggleButton.
void RegisterCoreTypes();

}  // namespace Kormo
