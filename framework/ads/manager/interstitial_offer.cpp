// The interstitial scene offer behind interstitial_offer.h.
#include "framework/ads/manager/interstitial_offer.h"

#include "framework/ads/manager/ads_manager.h"

namespace Kormo::ADS::Core {

// The start scene is refused before the list is read, so even an empty list does not open it.
bool InterstitialAdsBaseOffer::CanBeShown(const std::string& current_scene) {
    if (current_scene == "InitScene") return false;
    const std::set<std::string> scenes = ScenesList();
    return scenes.empty() || !scenes.contains(current_scene);
}

void InterstitialAdsBaseOffer::OnShow(const std::string& /*current_scene*/) {}

OfferReply InterstitialAdsBaseOffer::TryShow(const std::string& current_scene,
                                             const std::string& /*target_scene*/) {
    // The scene check stands first because ShowInternal puts the advertisement on screen: a
    // refused scene never reaches the manager, and OnShow runs after a successful show.
    if (CanBeShown(current_scene) && AdsManager::ShowInternal(AdType::Interstitial)) {
        OnShow(current_scene);
        return OfferReply::ShowWithAds;
    }
    return OfferReply::Skipped;
}

}  // namespace Kormo::ADS::Core
