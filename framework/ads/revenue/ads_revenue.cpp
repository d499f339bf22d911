// The revenue-level events, the last-page card and their start-up hook.
#include "framework/ads/revenue/ads_revenue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/debug.h"
#include "framework/localization/languages.h"
#include "framework/services/remote_config.h"
#include "framework/store/application_info.h"
#include "framework/store/application_info_loader.h"
#include "framework/utility/utils.h"

namespace Kormo::ADS {

namespace {

using AppStore::AccountInfo;
using AppStore::ApplicationInfo;
using AppStore::ApplicationInfoLoader;
using AppStore::StoreEndpoints;
using Engine::RuntimePlatform;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// The one copy of the levels, shared by OnRemoteConfigUpdated, which replaces it, Collect, which
// removes entries, and config, which exposes it. An empty optional means that no values have
// arrived yet; an engaged but empty list means that the levels are used up, or that the remote
// values held no numbers.
std::optional<RevenueLevelAnalytics::Levels>& LevelList() {
    static std::optional<RevenueLevelAnalytics::Levels> levels;
    return levels;
}

// The live configuration behind config and SetConfig. Init and Destination read it when they run,
// so a change made after the default card was set does not alter that card.
LastPageAdConfig& Config() {
    static LastPageAdConfig config;
    return config;
}

void Warn(std::string_view message) {
    KormoDebugExtensions::Warning(KormoDebug::ADS, message);
}

bool IsIos() {
    return Engine::Platform::Current() == RuntimePlatform::IPhonePlayer;
}

// Worked out on each call, so a change of the temporary folder takes effect at the next read or
// write of the cache.
std::filesystem::path CachePath() {
    return Engine::Platform::TemporaryCachePath() / std::string(LastPageAd::cacheFileName);
}

// An address from a store answer the card may show: an https address, else none.
std::string CardAddress(const std::string& url) {
    // An http address gives an empty text, so the card goes out without that picture instead of
    // being rejected.
    return url.starts_with("https://") ? url : std::string{};
}

void SetOnClient(const LastPageContent& card) {
    // Without a client the card is dropped, not kept for later, so the client has to exist before
    // Init or a store answer sets a card.
    if (const auto client = Engine::Mediation::AdMediation::Client())
        client->SetLastPageAdContent(card.ToJson());
}

// The card's destination for the target's listing; "" (with the warning given) when its id is missing.
std::string Destination(const ApplicationInfo& target) {
    if (Engine::Platform::Current() == RuntimePlatform::Android) {
        // The id goes into the address unescaped, which is why it must pass IsStoreId first.
        if (target.bundleId.empty() || !AppStore::IsStoreId(target.bundleId)) {
            Warn("Last Page Ad init failed: Target Application bundle ID is empty");
            return {};
        }
        // The referrer is a single query value with its own fields inside, so their separators are
        // written already encoded: %3D for "=" and %26 for "&". A plain "&" would end the referrer
        // early. The campaign is the running app's identifier, for example com.kormo.professions.
        return StoreEndpoints::Get().androidStore + "store/apps/details?id=" + target.bundleId +
               "&referrer=utm_source%3DKORMOTargetAd%26utm_medium%3Dkormo_lastpage%26utm_campaign%3D" +
               Utils::EncodeQueryValue(Engine::Platform::ApplicationIdentifier());
    }
    if (target.trackId.empty() || !AppStore::IsStoreId(target.trackId)) {
        Warn("Last Page Ad init failed: Target Application iTunes ID is empty");
        return {};
    }
    const std::string page = StoreEndpoints::Get().iosStore + "/us/app/id" + target.trackId;
    // The link service needs the bundle ID for its ibi field. Without a usable one the plain store
    // page still works as a destination, so this case is no failure and gives no warning.
    if (target.bundleId.empty() || !AppStore::IsStoreId(target.bundleId)) return page;
    // The page is encoded because it is itself an address inside a query. With track ID 77 and
    // bundle com.other the link ends in "&ibi=com.other&isi=77", then the utm fields and "&efr=1".
    std::string link = Config().linkService + "?link=" + Utils::EncodeQueryValue(page) +
                       "&ibi=" + target.bundleId + "&isi=" + target.trackId +
                       "&utm_source=KORMOTargetAd&utm_medium=kormo_lastpage&utm_campaign=";
    // The campaign names the running app, not the target. When its store info is unknown the field
    // stays empty and the link is still used.
    if (const auto own = ApplicationInfo::GetCurrent()) link += Utils::EncodeQueryValue(own->trackId);
    return link + "&efr=1";
}

// Last step of the lookup: turns the store's answer into a card, shows it and caches it. The
// cached card is the fallback when no destination can be built, and the refresh time is then left
// as it was, so the next Init is not held back by this attempt.
void ApplyTarget(const ApplicationInfo& target) {
    const std::string destination = Destination(target);
    if (destination.empty()) {
        LastPageAd::TryInitFromCache();
        return;
    }
    LastPageContent card;
    card.headline = target.trackName;
    card.adText = AppStore::ShortenDescription(target.description);
    card.destinationURL = destination;
    card.imageURL = CardAddress(target.imageURL());
    card.iconURL = CardAddress(target.artworkUrl100);
    Utils::SetCurrentTimeToPref(LastPageAd::updateTimePref);
    try {
        // The client gets the card before the file is touched, so a failed write is logged but
        // leaves the new card showing.
        SetOnClient(card);
        std::ofstream out(CachePath(), std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + CachePath().string());
        out << card.ToJson();
    } catch (const std::exception& e) {
        Utils::LogException(e, "Save Last Page Ad Content to cache");
    }
}

// Second step of the lookup, called with the app that AccountInfo picked. A missing ID and an
// empty one are treated alike: warn, then try the cache.
void OnAccountApp(std::optional<std::string> appId) {
    if (!appId || appId->empty()) {
        Warn("Last Page Ad init failed: Target Application ID not found");
        LastPageAd::TryInitFromCache();
        return;
    }
    const bool android = Engine::Platform::Current() == RuntimePlatform::Android;
    const Languages::Language language = Languages::GetOSLanguage();
    const std::string url = android ? ApplicationInfoLoader::GetAndroidAppInfoURL(*appId, language)
                                    : ApplicationInfoLoader::GetiOSAppInfoURLByiTunesId(*appId, language);
    // Copied into the callback together with the platform flag, because the answer can arrive
    // after this function has returned and appId is gone.
    const std::string requested = *appId;
    ApplicationInfoLoader loader(android ? RuntimePlatform::Android : RuntimePlatform::IPhonePlayer,
                                 [requested, android](std::optional<ApplicationInfo> info) {
                                     if (!info) {
                                         Warn("Last Page Ad init failed: Target Application Info not loaded");
                                         LastPageAd::TryInitFromCache();
                                         return;
                                     }
                                     // The Android page does not name its package: it is the one asked for.
                                     if (android && info->bundleId.empty()) info->bundleId = requested;
                                     ApplyTarget(*info);
                                 });
    loader.LoadAppInfo(url);
}

}  // namespace

// ---- Revenue levels ------------------------------------------------------------------------

void RevenueLevelAnalytics::Init() {
    Services::RemoteConfig::Update(&OnRemoteConfigUpdated);
}

std::string RevenueLevelAnalytics::GetRevenueLevelKey() {
    return IsIos() ? "Revenue" : "Depth";
}

std::string RevenueLevelAnalytics::GetRemoteKey() {
    return "KORMOAds" + GetRevenueLevelKey() + "Level";
}

void RevenueLevelAnalytics::OnRemoteConfigUpdated() {
    // The key depends on the platform, so iOS and the other platforms read separate sets of
    // levels.
    const Services::RemoteConfig::Dictionary values =
        Services::RemoteConfig::GetDictionary(GetRemoteKey(), {}, false);
    if (values.empty()) return;
    Levels list;
    // Integers and reals both become double thresholds; texts and flags are skipped. From A = 10,
    // B = 5.0, Text = "7" and Flag = true, A and B remain.
    for (const auto& [name, value] : values) {
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            list.emplace_back(name, static_cast<double>(*integer));
        else if (const auto* real = std::get_if<double>(&value))
            list.emplace_back(name, *real);
    }
    // Collect takes the first level that fits, so the highest threshold must come first. Levels
    // with equal thresholds keep the order they had in the dictionary.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Replaces the whole list, so levels that Collect had removed can come back. The saved flag
    // for each name keeps them from being sent again.
    LevelList() = std::move(list);
}

// Settles at most one level per impression. With A = 10 and B = 5, depth 4 does nothing, depth 12
// settles A, and the next impression settles B, since 5 is also below its depth.
void RevenueLevelAnalytics::Collect(const Engine::Mediation::AdMetaData& meta) {
    std::optional<RevenueLevelAnalytics::Levels>& levels = LevelList();
    if (!levels || levels->empty()) return;
    const double measure = IsIos() ? meta.lifetimeRevenue : static_cast<double>(meta.impressionDepth);
    const auto reached = std::find_if(levels->begin(), levels->end(),
                                      [&](const auto& level) { return level.second <= measure; });
    if (reached == levels->end()) return;
    const std::string pref = std::string(prefPrefix) + reached->first;
    // The saved flag outlives the list, which is rebuilt from the remote values in each run. A
    // level flagged in an earlier run uses up this impression without an event.
    if (Engine::PlayerPrefs::GetInt(pref, 0) == 0) {
        Engine::PlayerPrefs::SetInt(pref, 1);
        // The value is the lifetime revenue on every platform, even where the depth decided the
        // level.
        AnalyticsManager::Log(reached->first, AnalyticsFields{{"value", meta.lifetimeRevenue},
                                                              {"currency", std::string(currency)}});
    }
    levels->erase(reached);
}

const std::optional<RevenueLevelAnalytics::Levels>& RevenueLevelAnalytics::config() {
    return LevelList();
}

Engine::ModuleDef RevenueLevelAnalytics::Module() {
    // Goes back to "no values yet", not to an empty list, so config reports none until new values
    // are read.
    return {.name = "ads.revenue_levels", .reset = [] { LevelList().reset(); }};
}

// ---- Last-page card ------------------------------------------------------------------------

std::string LastPageContent::ToJson() const {
    const nlohmann::json card = {{"headline", headline},
                                 {"adText", adText},
                                 {"destinationURL", destinationURL},
                                 {"imageURL", imageURL},
                                 {"iconURL", iconURL}};
    // Store texts may hold broken UTF-8. The replace handler puts a substitute character there,
    // where the default handler would throw.
    return card.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LastPageContent LastPageContent::FromJson(std::string_view text) {
    const nlohmann::json card = nlohmann::json::parse(text);
    if (!card.is_object()) throw std::invalid_argument("the card is not a JSON object");
    // A missing or null field reads as an empty text, so a card with fewer fields still loads; a
    // number or an object throws.
    auto read = [&](const char* key) {
        const auto it = card.find(key);
        if (it == card.end() || it->is_null()) return std::string{};
        if (!it->is_string()) throw std::invalid_argument(std::string("field ") + key + " is not a text");
        return it->get<std::string>();
    };
    // The values fill the struct by position, so this order must follow the field order in
    // LastPageContent.
    return {read("headline"), read("adText"), read("destinationURL"), read("imageURL"), read("iconURL")};
}

void LastPageAd::Init() {
    const bool fresh = !Utils::HasTimePassed(updateTimePref, refreshDays, true);
    const bool offline =
        Engine::Platform::InternetReachability() == Engine::NetworkReachability::NotReachable;
    // A fresh or offline start ends here only if the cache gave a card. With no usable file it
    // goes on to the default card and the lookup, even offline.
    if ((fresh || offline) && TryInitFromCache()) return;

    const LastPageAdConfig& config = Config();
    const bool android = Engine::Platform::Current() == RuntimePlatform::Android;
    // Set before the lookup starts, so the client has a card while the store is asked, and keeps
    // it if both the lookup and the cache fail.
    SetOnClient({config.publisherName, config.defaultAdText,
                 android ? StoreEndpoints::Get().androidStore + config.androidDeveloperPath
                         : StoreEndpoints::Get().iosStore + config.iosDeveloperPath,
                 config.bannerImageURL, config.iconURL});

    const std::optional<ApplicationInfo> own = ApplicationInfo::GetCurrent();
    if (!own) {
        Warn("Last Page Ad init failed: AppStore info of current Application not found");
        return;
    }
    if (own->artistId.empty()) {
        Warn("Last Page Ad init failed: Acount ID for current Application not found");
        return;
    }
    // From here the work goes on in callbacks: OnAccountApp gets the chosen app's ID, loads its
    // listing and passes it to ApplyTarget.
    AccountInfo account(android ? RuntimePlatform::Android : RuntimePlatform::IPhonePlayer, &OnAccountApp);
    account.LoadMostImportantApp(own->artistId);
}

// Used both by Init and as the fallback of the failed lookup steps. Exceptions are logged and end
// in false, so callers need no handler, and on false the client keeps the card it had.
bool LastPageAd::TryInitFromCache() {
    try {
        std::error_code error;
        // The overload with an error code reports a missing file or folder as false without
        // throwing, so a first run logs no exception.
        if (!std::filesystem::is_regular_file(CachePath(), error)) return false;
        std::ifstream in(CachePath(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + CachePath().string());
        std::ostringstream text;
        text << in.rdbuf();
        const LastPageContent card = LastPageContent::FromJson(text.str());
        // A card that leads nowhere is not worth showing, so the current one stays.
        if (card.destinationURL.empty()) return false;
        SetOnClient(card);
        KormoDebugExtensions::Log(KormoDebug::ADS, "Last Page Ad init from cache");
        return true;
    } catch (const std::exception& e) {
        Utils::LogException(e, "Read Last Page Ad Content from Cache");
    }
    return false;
}

const LastPageAdConfig& LastPageAd::config() {
    return Config();
}

void LastPageAd::SetConfig(LastPageAdConfig config) {
    Config() = std::move(config);
}

std::optional<LastPageContent> LastPageAd::Applied() {
    const auto client = Engine::Mediation::AdMediation::Client();
    if (!client || client->lastPageAdContent.empty()) return std::nullopt;
    return LastPageContent::FromJson(client->lastPageAdContent);
}

Engine::ModuleDef LastPageAd::Module() {
    // Assigns a new default object, which undoes whatever SetConfig changed.
    return {.name = "ads.last_page", .reset = [] { Config() = LastPageAdConfig{}; }};
}

// ---- Start-up ------------------------------------------------------------------------------

void AdsRevenue::StaticAwake() {
    // The levels start with every client, the card only when the manager's flag allows it.
    // StaticAwake has to run before the manager creates its client, or this callback misses the
    // event.
    AdsManager::OnClientCreated() += AdsManager::FlagCallback([](bool lastPageAllowed) {
        RevenueLevelAnalytics::Init();
        if (lastPageAllowed) LastPageAd::Init();
    });
    // Impressions that arrive before the levels are read do no harm: Collect returns at once while
    // there is no list.
    AdsManager::OnImpressionRecorded() += AdsManager::ImpressionCallback(&RevenueLevelAnalytics::Collect);
}

}  // namespace Kormo::ADS
