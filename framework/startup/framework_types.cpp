// The list behind framework_types.h.
#include "framework/startup/framework_types.h"


#include "engine/anim/anim_module.h"
#include "engine/audio/audio_types.h"
#include "engine/core/typeregistry.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_types.h"
#include "engine/timeline/director.h"
#include "engine/ui/ui_types.h"
#include "framework/ads/devpanel/hidden_menu_ads_extension.h"
#include "framework/ads/manager/ads_types.h"
#include "framework/core/core_types.h"
#include "framework/devtools/test_helper.h"
#include "framework/localization/localization_types.h"
#include "framework/rateme/rate_me.h"
#include "framework/notifications/notification_builder.h"
#include "framework/packages/packages_types.h"
#include "framework/scenes/scene_types.h"
#include "framework/store/application_info.h"
#include "framework/ui/ui_types.h"
#include "framework/utility/utility_types.h"

namespace Kormo {

namespace {

// Its size follows the list, so that a module added or merged in is never left out or null.
constexpr RegisterTypesFunction kFrameworkTypeModules[] = {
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
    Engine::Sequencer::RegisterTimelineTypes,
    ADS::RegisterAdsTypes,
    AppStore::RegisterStoreTypes,
    RateMePlugin::RegisterRateMeTypes,
    ADS::RegisterAdsPanelTypes,
    RegisterNotificationsTypes,
    AssetBundles::RegisterPackagesTypes,
};

}  // namespace

// The span views a constant array with static storage, so callers may keep it for the whole run.
// Nothing is copied or owned.
std::span<const RegisterTypesFunction> FrameworkTypeModules() {
    return kFrameworkTypeModules;
}

// Because the registry is emptied first, a second call drops what the first one registered. A
// caller with modules of its own passes them in one list together with the framework's.
bool RegisterTypeModules(std::span<const RegisterTypesFunction> modules) {
    Engine::TypeRegistry::Reset();
    // A clash does not stop the loop, so the modules after it still run and their clashes are
    // collected too. Entries are called without a null check, so every one must be set.
    for (RegisterTypesFunction module : modules) module();
    // Read only after the last module has run, so one clash anywhere in the list makes the result
    // false.
    return Engine::TypeRegistry::Refusals().empty();
}

}  // namespace Kormo
