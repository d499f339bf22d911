// The component types of the engine's and the framework's modules, as one list of
// registration functions. The application registers this list and adds its own modules
// after it; the framework's test boot registers the same list.
#pragma once

#include <span>

namespace Kormo {

// One module's registration of its component types and their bindable operations.
using RegisterTypesFunction = void (*)();

// The engine's and the framework's registration functions, each once, in the order they run.
std::span<const RegisterTypesFunction> FrameworkTypeModules();

// Empties the type registry and runs the given registration functions in order. False when a
// name was registered twice: the clash is logged (naming both types and both registrations)
// and the program must not start.
bool RegisterTypeModules(std::span<const RegisterTypesFunction> modules);

}  // namespace Kormo
