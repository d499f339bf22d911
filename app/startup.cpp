// The start-up hook table: the framework's hooks (framework_startup.h) and, after them in
// their phase, the hooks the application owns. Within a phase no hook relies on another;
// the order is fixed here so that every run of the game starts the same way.
#include "app/startup.h"

#include <memory>

#include "framework/ads/manager/banner_lifecycle.h"
#include "framework/ads/manager/interstitial_offer.h"
#include "framework/scenes/scene_offer.h"
#include "framework/startup/framework_startup.h"

namespace Professions {

namespace {

// The scene offers asked on every transition, in catalogue order.
void RegisterSceneOffers() {
    using namespace Kormo::SceneManagement;
    OfferCatalogue::Register([] { return std::make_shared<SleeplessSceneOffer>(); });
    OfferCatalogue::Register([] { return std::make_shared<InterstitialAdsOffer>(); });
}

}  // namespace

Kormo::StartupHooks MakeStartupHooks() {
    Kormo::StartupHooks hooks = Kormo::FrameworkStartupHooks();
    hooks.Add(Kormo::StartupPhase::BeforeFirstScene, "SceneOffers", RegisterSceneOffers);
    hooks.Add(Kormo::StartupPhase::AfterFirstScene, "SmallBannerLifecycle.StaticAwake",
              [] { Kormo::ADS::SmallBannerLifecycle::StaticAwake(); });
    return hooks;
}

}  // namespace Professions
