// The start-up hook table. Within a phase no hook relies on another; the order is
// fixed here so that every run of the game starts the same way.
#include "app/startup.h"

#include "framework/analytics/analytics_engine_log.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/pause_manager.h"
#include "framework/core/tween_init.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_resources.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/scene_offer.h"
#include "framework/scenes/splash_movie.h"
#include "framework/ui/service_message.h"

namespace Professions {

// The loader shows download progress in the service message, in the current language.
void ConnectLoaderWindows() {
    using Kormo::SceneManagement::SceneLoaderBase;
    SceneLoaderBase::SetServiceMessage(std::make_shared<Kormo::ServiceMessageWindow>());
    SceneLoaderBase::SetRussianLanguageQuery(
        [] { return Languages::GetLanguage() == Languages::Language::Russian; });
}

// The scene offers asked on every transition, in catalogue order.
void RegisterSceneOffers() {
    using namespace Kormo::SceneManagement;
    OfferCatalogue::Register([] { return std::make_shared<SleeplessSceneOffer>(); });
}

Kormo::StartupHooks MakeStartupHooks() {
    using Kormo::StartupPhase;
    Kormo::StartupHooks hooks;
    // The next-frame queue's agent must exist on the main thread before any other
    // thread can hand it work.
    hooks.Add(StartupPhase::BeforeFirstScene, "NextFrameCall.Init", [] { Kormo::NextFrameCall::Init(); });
    hooks.Add(StartupPhase::BeforeFirstScene, "SplashMovie.Play",
              [] { Kormo::SceneManagement::SplashMovie::Play(); });
    hooks.Add(StartupPhase::BeforeFirstScene, "SceneOffers", RegisterSceneOffers);
    hooks.Add(StartupPhase::BeforeFirstScene, "SceneLoaderWindows", ConnectLoaderWindows);
    hooks.Add(StartupPhase::BeforeFirstScene, "AnalyticsEngineLog.Subscrbe",
              [] { Kormo::AnalyticsLog::AnalyticsEngineLog::Subscrbe(); });

    hooks.Add(StartupPhase::AfterFirstScene, "PauseManager.StaticAwake",
              [] { Kormo::PauseManager::StaticAwake(); });
    hooks.Add(StartupPhase::AfterFirstScene, "SceneLoaderBase.StaticAwake",
              [] { Kormo::SceneManagement::SceneLoaderBase::StaticAwake(); });
    hooks.Add(StartupPhase::AfterFirstScene, "InitLocalization.Init",
              [] { Kormo::Localization::InitLocalization::Init(); });
    hooks.Add(StartupPhase::AfterFirstScene, "TweenInit.InitDefault",
              [] { Kormo::Initialize::TweenInit::InitDefault(); });
    return hooks;
}

}  // namespace Professions
