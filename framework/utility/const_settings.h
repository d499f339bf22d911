// Kormo::ConstSettings: the running application's store link with referral parameters,
// and the numeric form of a version text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Kormo {

struct ConstSettings {
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // The framework's version, shown in the developer menu.
    static constexpr std::string_view version = "7.9.9";

    // The application's package identifier; on iOS the store track id of its own store
    // listing when one is known for the same package, else empty.
    static std::string GetApplicationAlias(Engine::RuntimePlatform platform);
    // The store page of `app_alias`: empty (with an error) for an alias below 2 characters
    // and on the desktop players; the public store page on iOS; the Android store link elsewhere.
    static std::string GetMarketURL(std::string_view app_alias);
    // The market address with referral parameters; the bare address when it or utm_source is empty.
    static std::string GetUTMLink(std::string_view app_alias, std::string_view utm_source,
                                  std::string_view utm_medium, std::string_view utm_campaign,
                                  std::string_view bundleName);
    // The running application's own link ("OpenSelf", "kormo_referral").
    static std::string GetApplicationMarketURL();
    // The digits of the text read as one number (1.2.3 gives 123); 1 when there are none or too many.
    static std::uint32_t GetVersionNumber(std::string_view version_str);

    // Where the iOS track id comes from: given the package identifier, the track id of the
    // application's own store listing, or empty. The store listing installs it; none by default.
    using TrackIdSource = std::function<std::string(std::string_view bundle)>;
    static void SetTrackIdSource(TrackIdSource source);
};

}  // namespace Kormo
