// Two small services that start with the advertising client: the revenue-level events (one
// analytics event per level of advertising value a player reaches, the levels and their
// names from remote configuration) and the last-page card (the mediation service's
// promotional card filled with the publisher's most important other app, looked up on the
// platform store and cached for two days). Main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/ad_mediation.h"

namespace Kormo::ADS {

class RevenueLevelAnalytics {
public:
    // Its entry in the framework's module table: a reset forgets the levels.
    static Engine::ModuleDef Module();
    using Levels = std::vector<std::pair<std::string, double>>;

    static constexpr std::string_view prefPrefix = "kormoAdsAnalytic";
    static constexpr std::string_view currency = "USD";

    // Asks remote configuration for the levels (at once when its values are there already).
    static void Init();
    // One impression: sends the highest level reached that is still in the list (once per
    // installation) and takes it out of the list.
    static void Collect(const Engine::Mediation::AdMetaData& meta);
    // "Revenue" on iOS, "Depth" elsewhere.
    static std::string GetRevenueLevelKey();
    // "KORMOAds" + GetRevenueLevelKey() + "Level".
    static std::string GetRemoteKey();
    // Reads the levels from remote configuration; without a value the list stays as it is.
    static void OnRemoteConfigUpdated();
    // The levels left, highest threshold first; none until the remote values arrive.
    static const std::optional<Levels>& config();
};

// The card's five texts, as the cache file and the mediation service hold them.
struct LastPageContent {
    std::string headline;
    std::string adText;
    std::string destinationURL;
    std::string imageURL;
    std::string iconURL;

    std::string ToJson() const;
    // Throws on text that is no JSON object or a field that is not a text.
    static LastPageContent FromJson(std::string_view text);
    bool operator==(const LastPageContent&) const = default;
};

// The publisher's fixed card and its link service.
struct LastPageAdConfig {
    std::string publisherName = "Kormo Games";
    std::string defaultAdText = "Educational and entertaining games for Kids";
    // The publisher's developer pages, after the store hosts of StoreEndpoints.
    std::string androidDeveloperPath = "store/apps/dev?id=4700000000000000001";
    std::string iosDeveloperPath = "/us/developer/id1500000001";
    std::string bannerImageURL = "https://kormo.games/images/last-page-banner.png";
    std::string iconURL = "https://kormo.games/images/kormo-icon.png";
    // The publisher's link service for iOS links that open the app when it is installed.
    std::string linkService = "https://kormo.page.link/";
};

class LastPageAd {
public:
    // Its entry in the framework's module table: a reset restores the configuration.
    static Engine::ModuleDef Module();

    static constexpr std::string_view updateTimePref = "LastPageAdTaregetUpdaeTime";
    static constexpr std::string_view cacheFileName = "LastPageAdTargetInfo.json";
    static constexpr int refreshDays = 2;

    // Sets the card: from the cache while it is fresh or the device is offline, else the
    // default card at once and the store's answer when it arrives.
    static void Init();
    // True when the cached card was applied.
    static bool TryInitFromCache();

    static const LastPageAdConfig& config();
    static void SetConfig(LastPageAdConfig config);
    // The card the client was given last ("" when none); for tools and tests.
    static std::optional<LastPageContent> Applied();
};

// Start-up hook before the first scene: both services follow the advertising manager's
// client creation and impressions.
struct AdsRevenue {
    static void StaticAwake();
};

}  // namespace Kormo::ADS
