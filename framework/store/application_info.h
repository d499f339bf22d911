// Kormo::AppStore::ApplicationInfo: a store listing (name, icon, a screenshot, description,
// developer account, version) as the JSON record of the store lookup service's answer, and
// the running application's own listing: the cache file when present, else the record
// shipped for the platform. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Kormo::AppStore {

struct ApplicationInfo {
    // Its entry in the framework's module table: a reset forgets the current listing.
    static Engine::ModuleDef Module();

    static constexpr std::string_view fileName = "AppStoreInfo";
    static constexpr std::string_view androidAccountIdPrefix = "store/apps/dev";
    static constexpr std::string_view updateTimeStampPref = "AppStoreInfoUpdateTime";
    // The shipped records, text resources holding one record each.
    static constexpr std::string_view androidResource = "AndroidAppStoreInfo";
    static constexpr std::string_view iosResource = "iOSAppStoreInfo";

    // The record's fields, under the lookup service's names.
    std::string artworkUrl100;
    std::vector<std::string> ipadScreenshotUrls;
    std::string trackName;
    std::string description;
    std::string trackId;
    // The developer account; on Android "store/apps/dev" followed by the account query.
    std::string artistId;
    std::string version;
    std::string bundleId;
    bool updateDisabled = false;

    // The first screenshot, or "".
    std::string imageURL() const;
    // Replaces the screenshots by this one.
    void SetImageURL(std::string url);

    // Reads a record; throws on text that is no JSON object or a field of a wrong type. The
    // ids may also come as numbers (the lookup service writes them so) and read as decimal text.
    static ApplicationInfo FromJson(std::string_view text);
    std::string ToJson() const;

    // The running application's listing, kept once read: the cache file "AppStoreInfo.json"
    // in the temporary cache folder when it holds a record, else the platform's shipped
    // record; none when neither gives one.
    static std::optional<ApplicationInfo> GetCurrent();
    // Android reads "AndroidAppStoreInfo", iOS "iOSAppStoreInfo"; other platforms give none,
    // and so does an empty or missing resource.
    static std::optional<ApplicationInfo> GetCurrentFromResources(Engine::RuntimePlatform platform);

    // The iOS store track id of the current listing when it belongs to `bundle`, else "":
    // the source of Kormo::ConstSettings' track ids.
    static std::string TrackIdFor(std::string_view bundle);

    bool operator==(const ApplicationInfo&) const = default;
};

// The store module has no component types; its registration installs the current listing
// as the track-id source of Kormo::ConstSettings (run at start-up and by every test boot).
void RegisterStoreTypes();

}  // namespace Kormo::AppStore
