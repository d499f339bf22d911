// Reading listings from the public stores: another application's listing (the Android
// store's web page of the app, or the iOS store's lookup service) and the most important
// application of a developer account (the account's public page). Requests go through the
// engine's HTTP client (https only, verified) and complete on the main thread.
//
// Pages are outside input: every parser works on bounded views, a page it cannot read gives
// none, and the ids it takes from a page are checked before they become part of an address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "framework/localization/languages.h"
#include "framework/store/application_info.h"

namespace Kormo::AppStore {

// The store hosts. The paths and query keys below are fixed; tests point the hosts at a
// loopback server.
struct StoreEndpoints {
    // The Android store's web address, ending in '/'.
    std::string androidStore = "https://play.google.com/";
    // The iOS store's web address, without the final '/'.
    std::string iosStore = "https://apps.apple.com";
    // The iOS store lookup service's address, ending in '/'.
    std::string iosLookup = "https://itunes.apple.com/";

    // Its entry in the framework's module table: a reset restores the default hosts.
    static Engine::ModuleDef Module();
    static const StoreEndpoints& Get();
    static void Set(StoreEndpoints endpoints);
};

// The store's code for `language`: the Android language code, or the iOS store region.
std::string GetLanguageISO2(Languages::Language language, Engine::RuntimePlatform platform);

// True for an id a store address may carry: 1 to 255 letters, digits, '.', '_' or '-'.
bool IsStoreId(std::string_view id);

// The text of a page as UTF-8, every invalid byte sequence replaced by U+FFFD.
std::string DecodeUtf8(std::string_view bytes);

// `text` cut to its first 95 characters followed by "..." when it has more than 100
// characters (code points, never half of one).
std::string ShortenDescription(std::string_view text);

class ApplicationInfoLoader {
public:
    using Callback = std::function<void(std::optional<ApplicationInfo>)>;
    static constexpr std::string_view userAgent =
        "Mozilla/5.0 (Windows; U; WindowsNT 5.1; en-US; rv1.8.1.6) Gecko/20070725 Firefox/2.0.0.6";
    // Bodies above this many bytes are refused by the client (a store page is far smaller).
    static constexpr std::int64_t maxPageBytes = 16 * 1024 * 1024;
    // Seconds a whole request may take.
    static constexpr double requestSeconds = 60;

    // `platform` chooses the answer's form: the Android page, else the iOS lookup answer.
    ApplicationInfoLoader(Engine::RuntimePlatform platform, Callback callback);

    // Requests `url` and, when it completes, parses the answer and calls back with the
    // listing (none on a request error or an unreadable answer). An empty body is logged as
    // an error and also answered with none. Returns the request.
    Engine::Http::Request LoadAppInfo(const std::string& url);

    // androidStore + "store/apps/details?id=" + id + "&hl=" + the Android language code.
    static std::string GetAndroidAppInfoURL(std::string_view appId, Languages::Language language);
    // iosLookup + the store region + "/lookup?bundleId=" + id.
    static std::string GetiOSAppInfoURL(std::string_view appId, Languages::Language language);
    // iosLookup + the store region + "/lookup?id=" + id.
    static std::string GetiOSAppInfoURLByiTunesId(std::string_view id, Languages::Language language);

    // The listing read from the Android store's page of an app; none without an icon of
    // 240 pixels (the text is then written to "LastPageAdContent.data" in the working folder,
    // unless `writeDump` is off).
    static std::optional<ApplicationInfo> ParseAndroidAppPage(std::string_view body, bool writeDump = true);
    // The first result of the lookup service's answer; none for an empty list or bad JSON.
    static std::optional<ApplicationInfo> ParseiOSLookup(std::string_view body);

    static constexpr std::string_view dumpFileName = "LastPageAdContent.data";

private:
    struct State {
        Engine::RuntimePlatform platform;
        Callback onLoaded;
        Engine::Http::Request operation;
    };
    static void OnCompleted(const std::shared_ptr<State>& state, const Engine::Http::Request& request);
    std::shared_ptr<State> state_;
};

class AccountInfo {
public:
    using Callback = std::function<void(std::optional<std::string> appId)>;

    AccountInfo(Engine::RuntimePlatform platform, Callback callback);

    // Requests the account's public page (Android: androidStore + the account path + "&hl=en";
    // otherwise iosStore + "/us/developer/id" + the account id) and calls back with the id of
    // the first application it lists, or none. An account id that is no store id (or, on
    // Android, no "store/apps/dev" path) is refused with a warning, sends nothing and is
    // answered with none on the next frame.
    Engine::Http::Request LoadMostImportantApp(const std::string& accountID);

    // The first application id of an Android account page; none when the page is too short
    // for its skipped ranges, lists none, or the id is no store id.
    static std::optional<std::string> ParseAndroidAccountPage(std::string_view body);
    // The same for an iOS account page, whose application links begin with `iosStore`.
    static std::optional<std::string> ParseiOSAccountPage(std::string_view body, std::string_view iosStore);

    // True for "store/apps/dev" followed by a query or path of store-address characters.
    static bool IsAndroidAccountPath(std::string_view accountID);

private:
    struct State {
        Engine::RuntimePlatform platform;
        Callback result;
    };
    static void OnCompleted(const std::shared_ptr<State>& state, const Engine::Http::Request& request);
    std::shared_ptr<State> state_;
};

}  // namespace Kormo::AppStore
