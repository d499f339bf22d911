// The interstitial scene offer: asked on every transition once the screen is dark, it shows
// an interstitial advertisement between two scenes and holds the transition while it is on
// screen. The interval between two interstitials is the mediation service's.
#pragma once

#include <set>
#include <string>

#include "framework/scenes/scene_offer.h"

namespace Kormo::ADS::Core {

class InterstitialAdsBaseOffer : public ISceneOffer {
public:
    static constexpr int kPriority = -300;

    bool IsEmpty() override { return false; }
    bool IsValid() override { return true; }
    int priority() override { return kPriority; }
    std::string OfferScene() override { return {}; }
    // ShowWithAds when CanBeShown and the manager shows an interstitial (or one is on screen
    // already), after OnShow; otherwise Skipped.
    OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;

    // Not from "InitScene", nor from a scene of ScenesList (an empty list allows every scene).
    virtual bool CanBeShown(const std::string& current_scene);
    virtual void OnShow(const std::string& current_scene);
};

}  // namespace Kormo::ADS::Core

namespace Kormo::SceneManagement {

// The game's offer: never when leaving the start scene, the main menu or the rate-me scene.
class InterstitialAdsOffer : public ADS::Core::InterstitialAdsBaseOffer {
public:
    std::set<std::string> ScenesList() override { return not_allowed_interstitial; }

    std::set<std::string> not_allowed_interstitial{"None", "MainMenu", "RateMeScene"};
};

}  // namespace Kormo::SceneManagement
