// The registry of component types that scene data and templates may name.
#pragma once

#include <span>

#include "framework/startup/framework_types.h"

namespace Professions {

using Kormo::RegisterTypesFunction;

// Every module's registration function, each once, in the order they run.
std::span<const RegisterTypesFunction> TypeModules();

// Empties the type registry and registers the given modules' types (by default every
// module's). False when a name was registered twice: the clash is logged (naming both types
// and both registrations) and the program must not start.
bool RegisterComponentTypes(std::span<const RegisterTypesFunction> modules = TypeModules());

}  // namespace Professions
