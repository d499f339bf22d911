// The listing record's JSON form and the running application's own listing.
#include "framework/store/application_info.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/resources.h"
#include "framework/core/debug.h"
#include "framework/utility/const_settings.h"

namespace Kormo::AppStore {

namespace {

using Engine::RuntimePlatform;
using nlohmann::json;

// A text field; absent or null reads as "".
std::string ReadText(const json& record, const char* key) {
    // On a const json object operator[] must not be used with a missing key, while find reports it
    // as end().
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    // A wrong type throws instead of reading as "", so FromJson rejects the whole record rather
    // than returning a half-right one.
    if (!it->is_string()) throw std::invalid_argument(std::string("field ") + key + " is not a text");
    return it->get<std::string>();
}

// An id field: a text, or an integer written as its decimal text.
std::string ReadId(const json& record, const char* key) {
    // The integer case comes first because ReadText would throw on it. The number 123456 becomes
    // "123456" without quotes, while a fraction such as 1.5 falls through and throws.
    const auto it = record.find(key);
    if (it != record.end() && it->is_number_integer()) return it->dump();
    return ReadText(record, key);
}

// The running application's listing once read.
std::optional<ApplicationInfo>& Current() {
    // Empty means that no listing has been found yet, or that the module's reset has cleared it.
    static std::optional<ApplicationInfo> current;
    return current;
}

}  // namespace

std::string ApplicationInfo::imageURL() const {
    return ipadScreenshotUrls.empty() ? std::string{} : ipadScreenshotUrls.front();
}

// The list ends up with exactly one entry, even when the given address is empty.
void ApplicationInfo::SetImageURL(std::string url) {
    ipadScreenshotUrls = {std::move(url)};
}

// Fields are filled into a local value, so an exception leaves the caller nothing partial. Parse
// errors derive from std::exception, as the field errors do, so one catch handles both.
ApplicationInfo ApplicationInfo::FromJson(std::string_view text) {
    const json record = json::parse(text);
    if (!record.is_object()) throw std::invalid_argument("the listing is not a JSON object");
    ApplicationInfo info;
    info.artworkUrl100 = ReadText(record, "artworkUrl100");
    // An absent or null list stays empty, but a single entry that is not a text rejects the whole
    // record.
    if (const auto it = record.find("ipadScreenshotUrls"); it != record.end() && !it->is_null()) {
        if (!it->is_array()) throw std::invalid_argument("field ipadScreenshotUrls is not a list");
        for (const json& url : *it) {
            if (!url.is_string()) throw std::invalid_argument("a screenshot address is not a text");
            info.ipadScreenshotUrls.push_back(url.get<std::string>());
        }
    }
    info.trackName = ReadText(record, "trackName");
    info.description = ReadText(record, "description");
    info.trackId = ReadId(record, "trackId");
    info.artistId = ReadId(record, "artistId");
    info.version = ReadText(record, "version");
    info.bundleId = ReadText(record, "bundleId");
    if (const auto it = record.find("updateDisabled"); it != record.end() && !it->is_null()) {
        if (!it->is_boolean()) throw std::invalid_argument("field updateDisabled is not a bool");
        info.updateDisabled = it->get<bool>();
    }
    return info;
}

std::string ApplicationInfo::ToJson() const {
    // Each inner pair starts with a string, which makes the library build an object and not an
    // array. The keys must match those FromJson reads, or a written record would lose fields when
    // read back.
    const json record = {
        {"artworkUrl100", artworkUrl100},
        {"ipadScreenshotUrls", ipadScreenshotUrls},
        {"trackName", trackName},
        {"description", description},
        {"trackId", trackId},
        {"artistId", artistId},
        {"version", version},
        {"bundleId", bundleId},
        {"updateDisabled", updateDisabled},
    };
    // Invalid UTF-8 from a page is replaced rather than thrown on.
    return record.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<ApplicationInfo> ApplicationInfo::GetCurrent() {
    std::optional<ApplicationInfo>& current = Current();
    // Only a found listing is kept. After a failed search the next call tries the cache file and
    // the shipped record again.
    if (current) return current;
    const std::filesystem::path cache =
        Engine::Platform::TemporaryCachePath() / (std::string(fileName) + ".json");
    // With an error code the check returns false for a missing or unreadable path instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(cache, error)) {
        try {
            std::ifstream in(cache, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open " + cache.string());
            std::ostringstream text;
            text << in.rdbuf();
            // An exception in FromJson comes before the assignment, so a damaged or empty cache
            // file leaves the listing unset, is logged, and the shipped record is tried next.
            current = FromJson(text.str());
            return current;
        } catch (const std::exception& e) {
            Utils::LogException(e, "Read AppStore Info from Cache");
        }
    }
    current = GetCurrentFromResources(Engine::Platform::Current());
    return current;
}

std::optional<ApplicationInfo> ApplicationInfo::GetCurrentFromResources(RuntimePlatform platform) {
    std::string_view resource;
    if (platform == RuntimePlatform::Android)
        resource = androidResource;
    else if (platform == RuntimePlatform::IPhonePlayer)
        resource = iosResource;
    else
        return std::nullopt;
    if (!Engine::Resources::Exists(resource)) return std::nullopt;
    const std::optional<std::string> text = Engine::Resources::LoadText(resource);
    // A missing or empty resource gives none silently; only text that cannot be read as a record
    // is logged.
    if (!text || text->empty()) return std::nullopt;
    try {
        return FromJson(*text);
    } catch (const std::exception& e) {
        Utils::LogException(e, "Read AppStore Info from Resources");
    }
    return std::nullopt;
}

std::string ApplicationInfo::TrackIdFor(std::string_view bundle) {
    const std::optional<ApplicationInfo> info = GetCurrent();
    // The bundle must match exactly, so the id of one application is never handed out for another.
    if (!info || info->bundleId != bundle) return {};
    return info->trackId;
}

Engine::ModuleDef ApplicationInfo::Module() {
    return {.name = "store.application_info", .reset = [] { Current().reset(); }};
}

void RegisterStoreTypes() {
    // Hands over the function and not an id, so each call consults the listing known at that
    // moment.
    ConstSettings::SetTrackIdSource(&ApplicationInfo::TrackIdFor);
}

}  // namespace Kormo::AppStore
