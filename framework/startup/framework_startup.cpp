// The framework's start-up hooks behind framework_startup.h. Within a phase no hook relies
// on another; the order is fixed so that every run starts the same way.
#include "framework/startup/framework_startup.h"

#include <memory>
#include <string>
#include <string_view>

#include "framework/ads/manager/ads_manager.h"
#include "framework/ads/revenue/ads_revenue.h"
#include "framework/analytics/analytics_cloud_log.h"
#include "framework/analytics/analytics_engine_log.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_resources.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/localization_bundles.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/splash_movie.h"
#include "framework/services/config_service.h"
#include "framework/ui/service_message.h"
#include "framework/ui/warning_panel.h"
#include "framework/update/in_app_update.h"
#include "framework/utility/pause_manager.h"
#include "framework/utility/tween_init.h"

namespace Kormo {

namespace {

// The loader shows download progress in the service message, in the current language, and
// the no-connection panel when the first scene cannot be loaded.
void ConnectLoaderWindows() {
    using SceneManagement::SceneLoaderBase;
    SceneLoaderBase::SetServiceMessage(std::make_shared<ServiceMessageWindow>());
    SceneLoaderBase::SetRussianLanguageQuery(
        [] { return Languages::GetLanguage() == Languages::Language::Russian; });
    SceneLoaderBase::SetNoConnectionWindow([] { WarningPanel::ShowNoConnection(true, false); });
}

constexpr std::string_view kInitLocalization = "InitLocalization.Init";
constexpr std::string_view kLocalizationBundlesStorage = "LocalizationBundlesStorage.Init";

}  // namespace

StartupHooks FrameworkStartupHooks() {
    StartupHooks hooks;
    // The next-frame queue's agent must exist on the main thread before any other
    // thread can hand it work.
    hooks.Add(StartupPhase::BeforeFirstScene, "NextFrameCall.Init", [] { NextFrameCall::Init(); });
    // The first transition waits for the store's answer on a newer version.
    hooks.Add(StartupPhase::BeforeFirstScene, "InAppUpdate.Init", [] { Services::InAppUpdate::Init(); });
    hooks.Add(StartupPhase::BeforeFirstScene, "SplashMovie.Play",
              [] { SceneManagement::SplashMovie::Play(); });
    hooks.Add(StartupPhase::BeforeFirstScene, "SceneLoaderWindows", ConnectLoaderWindows);
    hooks.Add(StartupPhase::BeforeFirstScene, "AnalyticsEngineLog.Subscrbe",
              [] { AnalyticsLog::AnalyticsEngineLog::Subscrbe(); });
    // The cloud package's configuration service, which remote configuration makes by name.
    hooks.Add(StartupPhase::BeforeFirstScene, "ConfigService.Register",
              [] { CloudServices::ConfigService::Register(); });
    // The revenue-level events and the last-page card follow the advertising client.
    hooks.Add(StartupPhase::BeforeFirstScene, "AdsRevenue.StaticAwake",
              [] { ADS::AdsRevenue::StaticAwake(); });

    hooks.Add(StartupPhase::AfterFirstScene, "PauseManager.StaticAwake", [] { PauseManager::StaticAwake(); });
    hooks.Add(StartupPhase::AfterFirstScene, "SceneLoaderBase.StaticAwake",
              [] { SceneManagement::SceneLoaderBase::StaticAwake(); });
    hooks.Add(StartupPhase::AfterFirstScene, std::string(kInitLocalization),
              [] { Localization::InitLocalization::Init(); });
    hooks.Add(StartupPhase::AfterFirstScene, std::string(kLocalizationBundlesStorage),
              [] { AssetBundles::LocalizationBundlesStorage::Init(); });
    hooks.Add(StartupPhase::AfterFirstScene, "BundlesManager.StaticAwake",
              [] { AssetBundles::BundlesManager::StaticAwake(); });
    hooks.Add(StartupPhase::AfterFirstScene, "TweenInit.InitDefault",
              [] { Initialize::TweenInit::InitDefault(); });
    hooks.Add(StartupPhase::AfterFirstScene, "AnalyticsCloudLog.Subscribe",
              [] { AnalyticsLog::AnalyticsCloudLog::Subscribe(); });
    hooks.Add(StartupPhase::AfterFirstScene, "AdsManager.AwakeManager", [] { AdsManager::AwakeManager(); });
    return hooks;
}

void InstallClipStorageBeforeFirstScene(StartupHooks& hooks) {
    hooks.Move(kInitLocalization, StartupPhase::BeforeFirstScene);
    hooks.Move(kLocalizationBundlesStorage, StartupPhase::BeforeFirstScene);
}

}  // namespace Kormo
