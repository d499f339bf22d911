// The framework's services in installation order: the core services first, the ones that
// use them after, so that Runtime::Reset (in reverse) restores the users before the core.
#include "framework/modules.h"

#include "framework/ads/ads_interop.h"
#include "framework/ads/devpanel/hidden_menu_ads_extension.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/application_event_agent.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/devtools/hidden_information.h"
#include "framework/localization/loadable_lang_text.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/localization_storage.h"
#include "framework/notifications/native_notifications.h"
#include "framework/scenes/key_listener.h"
#include "framework/scenes/path_info.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/scene_offer.h"
#include "framework/scenes/service_fade.h"
#include "framework/services/remote_config.h"
#include "framework/ui/canvas_blocker.h"
#include "framework/ui/warning_panel.h"
#include "framework/utility/const_settings.h"
#include "framework/utility/ordered_views.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/small_components.h"
#include "framework/utility/tween_init.h"
#include "framework/utility/utils.h"

namespace Kormo {

// Builds the table that decides which framework services exist for the runtime and in what order
// they go in. The function installs nothing and keeps no state: it asks each service's static
// Module() for a definition and hands the caller a new vector by value. Position in the list is
// the contract. A service placed below another can still rely on it while its own reset runs,
// because resets go from the bottom up. NativeNotifications, the last entry, is therefore reset
// first, and KormoDebugExtensions, the first entry, last. A new service belongs below everything
// its reset touches.
std::vector<Engine::ModuleDef> FrameworkModules() {
    // The braces fix two orders at once: the Module() calls run from top to bottom, and the vector
    // holds their results in that same sequence. Moving a line thus moves that service's reset
    // too. The elements are copied out of the initializer list, so a ModuleDef has to stay
    // copyable.
    return {
        Utility::KormoDebugExtensions::Module(),
        KormoSettings::Module(),
        Utils::Module(),
        ServiceContainer::Module(),
        NextFrameCall::Module(),
        CoroutineHandler::Module(),
        ApplicationEventAgent::Module(),
        KeyListener::Module(),
        Utility::AudioCoreBridge::Module(),
        PauseManager::Module(),
        Initialize::TweenInit::Module(),
        ConstSettings::Module(),
        QualityLevels::Module(),
        ADS::Core::AdsInterop::Module(),
        OrderedViewsManager::Module(),
        AnalyticsManager::Module(),
        Localization::LocalizationStorage::Module(),
        LocalizationManager::Module(),
        Localization::LoadableLangText::Module(),
        PathInfo::Module(),
        SceneManagement::OfferCatalogue::Module(),
        SceneManagement::SceneLoaderBase::Module(),
        Services::RemoteConfig::Module(),
        ServiceFade::Module(),
        WarningPanel::Module(),
        CanvasBlocker::Module(),
        HiddenInformation::Module(),
        // After the fade and the ordered views: its reset takes the banner rule out of both.
        AdsManager::Module(),
        ADS::HiddenMenuAdsExtension::Module(),
        NativeNotifications::Module(),
    };
}

}  // namespace Kormo
