// The framework core's component types that scene data may name.
#pragma once

namespace Kormo {

// Registers none today (kept so that the program's list names one function per module).
void RegisterCoreTypes();

}  // namespace Kormo
