// What the advertising stand-in has "on screen", drawn by our own UI: a strip where the
// banner is and a full-screen panel while an interstitial or rewarded video shows, each
// plainly labelled as a placeholder, with a close mark on the full-screen one. The canvas is
// made the first time something shows and sits above the service canvas (advertisements
// show over the transition's dark screen).
#pragma once

#include "engine/platform/ad_mediation.h"

namespace Kormo::ADS::Core {

struct AdsStandInView {
    static constexpr int kSortingOrder = 32767;
    static constexpr const char* kCanvasName = "AdsStandIn";

    // Shows or hides the strip and the panel as the stand-in's client and banner say.
    static void Refresh(Engine::Mediation::MediationClient* client, Engine::Mediation::BannerView* banner);
};

}  // namespace Kormo::ADS::Core
