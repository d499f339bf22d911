// The list behind framework_types.h.
#include "framework/startup/framework_types.h"

#include <array>

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_types.h"
#include "engine/core/typeregistry.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "framework/ads/devpanel/hidden_menu_ads_extension.h"
#include "framework/ads/manager/ads_types.h"
#include "framework/core/core_types.h"
#include "framework/devtools/test_helper.h"
#include "framework/localization/localization_types.h"
#include "framework/notifications/notification_builder.h"
#include "framework/scenes/scene_types.h"
#include "framework/ui/ui_types.h"
#include "framework/utility/utility_types.h"

namespace Kormo {

namespace {

constexpr std::array<RegisterTypesFunction, 15> kFrameworkTypeModules{
    Engine::RegisterCoreTypes,
    Engine::RegisterRenderTypes,
    Engine::RegisterPhysicsTypes,
    Engine::RegisterUiTypes,
    RegisterCoreTypes,
    RegisterUiTypes,
    RegisterDevtoolsTypes,
    SceneManagement::RegisterSceneTypes,
    RegisterUtilityTypes,
    RegisterLocalizationTypes,
    Engine::RegisterAudioTypes,
    Engine::RegisterAnimTypes,
    ADS::RegisterAdsTypes,
    ADS::RegisterAdsPanelTypes,
    RegisterNotificationsTypes,
};

}  // namespace

std::span<const RegisterTypesFunction> FrameworkTypeModules() {
    return kFrameworkTypeModules;
}

bool RegisterTypeModules(std::span<const RegisterTypesFunction> modules) {
    Engine::TypeRegistry::Reset();
    for (RegisterTypesFunction module : modules) module();
    return Engine::TypeRegistry::Refusals().empty();
}

}  // namespace Kormo
