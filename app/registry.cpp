// Every module's component types that shipped scenes and templates may name, registered from
// one list, so that scene data never depends on which code happened to run first: the
// engine's and the framework's modules, then the game's.
#include "app/registry.h"

#include "framework/startup/framework_types.h"

namespace Professions {

std::span<const RegisterTypesFunction> TypeModules() {
    return Kormo::FrameworkTypeModules();
}

bool RegisterComponentTypes(std::span<const RegisterTypesFunction> modules) {
    return Kormo::RegisterTypeModules(modules);
}

}  // namespace Professions
