// Store links with referral parameters and version numbers.
#include "framework/utility/const_settings.h"

#include <charconv>

#include "engine/core/runtime.h"
#include "framework/core/debug.h"
#include "framework/utility/utils.h"

namespace Kormo {

namespace {

using Engine::RuntimePlatform;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Builds store addresses for the current platform and adds referral parameters to them.
// GetApplicationMarketURL chains the steps: GetApplicationAlias picks the identifier, GetMarketURL
// turns it into a store address, and GetUTMLink appends the parameters. An empty result passes
// down the chain, so a missing alias ends as an empty link. The only shared state is the installed
// track id source, which matters on iOS alone.
constexpr std::string_view kIosStorePage = "https://apps.apple.com/app/id";
constexpr std::string_view kAndroidStoreLink = "market://details?id=";
constexpr std::string_view kIosShortLinkService = "https://kormo.page.link/?link=";

ConstSettings::TrackIdSource& TrackIds() {
    // A function-local static is built on first use, so a source can be installed during start-up
    // whatever the order of static initialisation.
    static ConstSettings::TrackIdSource source;
    return source;
}

}  // namespace

void ConstSettings::SetTrackIdSource(TrackIdSource source) {
    TrackIds() = std::move(source);
}

std::string ConstSettings::GetApplicationAlias(RuntimePlatform platform) {
    const std::string bundle = Engine::Platform::ApplicationIdentifier();
    if (platform != RuntimePlatform::IPhonePlayer) return bundle;
    const TrackIdSource& source = TrackIds();
    // Without a source the alias is empty, and GetMarketURL then logs its error and returns an
    // empty address.
    return source ? source(bundle) : std::string{};
}

std::string ConstSettings::GetMarketURL(std::string_view app_alias) {
    if (app_alias.size() < 2) {
        KormoDebugExtensions::Error(KormoDebug::Game, "ConstSettings: GetMarketURL( app_alias ) is empty");
        return {};
    }
    switch (Engine::Platform::Current()) {
        case RuntimePlatform::OSXPlayer:
        case RuntimePlatform::WindowsPlayer:
        case RuntimePlatform::LinuxPlayer:
            return {};
        case RuntimePlatform::IPhonePlayer:
            return std::string(kIosStorePage) + std::string(app_alias);
        case RuntimePlatform::Android:
            break;
    }
    return std::string(kAndroidStoreLink) + std::string(app_alias);
}

std::string ConstSettings::GetUTMLink(std::string_view app_alias, std::string_view utm_source,
                                      std::string_view utm_medium, std::string_view utm_campaign,
                                      std::string_view bundleName) {
    std::string market = GetMarketURL(app_alias);
    // The desktop players leave here, since their market address is empty.
    if (market.empty() || utm_source.empty()) return market;
    std::string link;
    switch (Engine::Platform::Current()) {
        case RuntimePlatform::Android:
            // %3D and %26 are the encoded = and &, which keep all utm pairs inside the single
            // referrer value. Source "a" with medium "b" gives utm_source%3Da%26utm_medium%3Db.
            link = market + "&referrer=utm_source%3D" + std::string(utm_source);
            if (!utm_medium.empty()) link += "%26utm_medium%3D" + std::string(utm_medium);
            if (!utm_campaign.empty()) link += "%26utm_campaign%3D" + std::string(utm_campaign);
            return link;
        case RuntimePlatform::IPhonePlayer:
            // The store address becomes the value of the link parameter, so it is encoded; the
            // parameters after it belong to the short link and use plain & and =.
            link = std::string(kIosShortLinkService) + Utils::EncodeQueryValue(market);
            if (!bundleName.empty())
                link += "&ibi=" + std::string(bundleName) + "&isi=" + std::string(app_alias);
            link += "&utm_source=" + std::string(utm_source);
            if (!utm_medium.empty()) link += "&utm_medium=" + std::string(utm_medium);
            if (!utm_campaign.empty()) link += "&utm_campaign=" + std::string(utm_campaign);
            return link + "&efr=1";
        default:
            return market;
    }
}

std::string ConstSettings::GetApplicationMarketURL() {
    const std::string alias = GetApplicationAlias(Engine::Platform::Current());
    return GetUTMLink(alias, "OpenSelf", "kormo_referral", "", alias);
}

std::uint32_t ConstSettings::GetVersionNumber(std::string_view version_str) {
    std::string digits;
    for (const char c : version_str)
        if (c >= '0' && c <= '9') digits += c;
    std::uint32_t number = 0;
    // Leading zeros vanish, so "0.9.1" gives 91. The largest result is 4294967295; "4294967296" no
    // longer fits 32 bits and falls back to 1.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return 1;
    return number;
}

Engine::ModuleDef ConstSettings::Module() {
    // After a reset the iOS alias is empty until SetTrackIdSource is called again.
    return {.name = "utility.const_settings", .reset = [] { TrackIds() = nullptr; }};
}

}  // namespace Kormo
