// Every module's component types that shipped scenes and templates may name, registered from
// one list, so that scene data never depends on which code happened to run first.
#include "app/registry.h"

#include <array>

#include "engine/core/typeregistry.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "framework/core/core_types.h"
#include "framework/localization/localization_types.h"
#include "framework/scenes/scene_types.h"
#include "framework/ui/ui_types.h"
#include "framework/utility/utility_types.h"

namespace Professions {

namespace {

constexpr std::array<RegisterTypesFunction, 8> kTypeModules{
    Engine::RegisterCoreTypes,   Engine::RegisterRenderTypes,      Engine::RegisterUiTypes,
    Kormo::RegisterCoreTypes,    Kormo::RegisterUiTypes,           Kormo::SceneManagement::RegisterSceneTypes,
    Kormo::RegisterUtilityTypes, Kormo::RegisterLocalizationTypes,
};

}  // namespace

std::span<const RegisterTypesFunction> TypeModules() {
    return kTypeModules;
}

bool RegisterComponentTypes(std::span<const RegisterTypesFunction> modules) {
    Engine::TypeRegistry::Reset();
    for (RegisterTypesFunction module : modules) module();
    return Engine::TypeRegistry::Refusals().empty();
}

}  // namespace Professions
