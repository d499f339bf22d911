// The start-up hook table: the framework's hooks (framework_startup.h) and, after them in
// their phase, the hooks the application owns. Within a phase no hook relies on another;
// the order is fixed here so that every run of the game starts the same way.
#include "app/startup.h"

#include <functional>
#include <memory>

#include "audio/controller/audio_controller.h"
#include "framework/ads/manager/banner_lifecycle.h"
#include "framework/ads/manager/interstitial_offer.h"
#include "framework/rateme/rate_me.h"
#include "framework/scenes/scene_offer.h"
#include "framework/startup/framework_startup.h"

namespace Professions {

namespace {

// The scene offers asked on every transition, in catalogue order.
void RegisterSceneOffers() {
    using namespace Kormo::SceneManagement;
    OfferCatalogue::Register([] { return std::make_shared<SleeplessSceneOffer>(); });
    OfferCatalogue::Register([] { return std::make_shared<InterstitialAdsOffer>(); });
    OfferCatalogue::Register([] { return std::make_shared<RateMePlugin::RateMeOffer>(); });
}

// The rate-me question plays in the voice group of the audio layer, which the framework
// cannot reach itself.
void InstallRateMeVoice() {
    RateMePlugin::RateMeModule::SetVoicePlayer([](const RateMePlugin::RateMeModule::Clip& clip) {
        Kormo::Audio::PlayingSound::Ref sound =
            Kormo::Audio::AudioControllerBase::Play({clip}).LikeVoice().Start();
        return std::function<void()>([sound] {
            if (sound) sound->Stop();
        });
    });
}

}  // namespace

Kormo::StartupHooks MakeStartupHooks() {
    Kormo::StartupHooks hooks = Kormo::FrameworkStartupHooks();
    hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "SceneOffers", RegisterSceneOffers);
    hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "RateMeModule.SetVoicePlayer", InstallRateMeVoice);
    hooks.Add(Kormo::StartupPhase::AfterFirstScene, "SmallBannerLifecycle.StaticAwake",
              [] { Kormo::ADS::SmallBannerLifecycle::StaticAwake(); });
    return hooks;
}

}  // namespace Professions
