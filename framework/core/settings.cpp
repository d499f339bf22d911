// Loading of the settings asset behind settings.h: a JSON object read field by field
// over the defaults, so a partial or partly wrong asset keeps every other value.
#include "framework/core/settings.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "framework/core/awake_static.h"
#include "framework/core/debug.h"

namespace Kormo {
namespace {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;
using Json = nlohmann::json;

// Logs a bad field of the asset; its default is kept.
void RejectField(const char* key, const std::string& why) {
    KormoDebugExtensions::Warning(KormoDebug::Game, std::string("ProjectSettings field ") + key +
                                                        " is unreadable, default kept: " + why);
}

// Reads one field; a value of the wrong type is logged and the default kept.
class FieldReader {
public:
    // Only a reference is kept, so the JSON must outlive the reader.
    explicit FieldReader(const Json& json) : json_(json) {}

    // The type of the field selects the Read overload. The overloads throw before they assign,
    // which is how a rejected value leaves the default in place.
    template <class T>
    void operator()(const char* key, T& field) {
        auto it = json_.find(key);
        // An absent key is normal for a partial asset and is not logged.
        if (it == json_.end()) return;
        try {
            Read(*it, field);
        } catch (const std::exception& e) {
            RejectField(key, e.what());
        }
    }

private:
    static void Read(const Json& j, bool& out) { out = j.get<bool>(); }
    static void Read(const Json& j, float& out) {
        // The library would convert a boolean to a number, so true would arrive as 1 without this
        // test.
        if (!j.is_number()) throw std::invalid_argument("not a number");
        out = j.get<float>();
    }
    static void Read(const Json& j, int& out) {
        // Fractions are refused here; a plain get<int> would cut 2.7 down to 2.
        if (!j.is_number_integer()) throw std::invalid_argument("not a whole number");
        out = j.get<int>();
    }
    static void Read(const Json& j, std::uint32_t& out) {
        // The parser stores non-negative whole numbers as unsigned, so 5 passes while -1 and 5.0
        // are refused.
        if (!j.is_number_unsigned()) throw std::invalid_argument("not an unsigned whole number");
        std::uint64_t v = j.get<std::uint64_t>();
        // Read at 64 bits first so that an excess is seen instead of wrapped: 4294967295 passes,
        // 4294967296 throws.
        if (v > 0xFFFFFFFFull) throw std::out_of_range("above 32 bits");
        out = static_cast<std::uint32_t>(v);
    }
    static void Read(const Json& j, std::string& out) { out = j.get<std::string>(); }
    // Enumerations are stored in the asset as whole numbers. The cast does not check that the
    // number names a member; the language lists are filtered afterwards by DropUnknownLanguages.
    template <class E>
    requires std::is_enum_v<E>
    static void Read(const Json& j, E& out) {
        int v = 0;
        Read(j, v);
        out = static_cast<E>(v);
    }
    // Keys are stored by name, not number. This non-template overload wins over the enumeration
    // template above for KeyCode.
    static void Read(const Json& j, Engine::KeyCode& out) {
        Engine::KeyCode key = Engine::KeyCodeFromName(j.get<std::string>());
        // None is the answer for a name that is not recognised, so the asset cannot use it to
        // choose "no key"; the default stays instead.
        if (key == Engine::KeyCode::None) throw std::invalid_argument("unknown key name");
        out = key;
    }
    static void Read(const Json& j, PathSetting& out) {
        // Filled in a local first, so a postfix of the wrong type cannot leave a new prefix beside
        // the old postfix.
        PathSetting p;
        if (j.contains("prefix")) p.prefix = j.at("prefix").get<std::string>();
        if (j.contains("postfix")) p.postfix = j.at("postfix").get<std::string>();
        out = std::move(p);
    }
    static void Read(const Json& j, Audio::AudioGroupSettings& out) {
        // Starts from the type's own defaults, so members left out of an entry take those. As the
        // result is assigned last, a bad member discards the whole entry.
        Audio::AudioGroupSettings g;
        if (j.contains("isMusicLike")) g.isMusicLike = j.at("isMusicLike").get<bool>();
        if (j.contains("isSoloGroup")) g.isSoloGroup = j.at("isSoloGroup").get<bool>();
        if (j.contains("volume_multiplier")) Read(j.at("volume_multiplier"), g.volume_multiplier);
        out = g;
    }
    template <class T>
    static void Read(const Json& j, std::vector<T>& out) {
        if (!j.is_array()) throw std::invalid_argument("not an array");
        // The list is all or nothing: one bad item throws out of the loop and the field keeps its
        // entire default list. An empty array is valid and replaces the default with an empty
        // list.
        std::vector<T> items(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) Read(j[i], items[i]);
        out = std::move(items);
    }

    const Json& json_;
};

// The decimal digits of a version text ("2.10.5" gives 2105); 1 when there are none,
// when anything but digits and dots appears, or when the number does not fit.
std::uint32_t VersionNumber(std::string_view version) {
    // Dots are skipped and the digits joined, so leading zeros vanish in the parse: "0.9.1"
    // becomes "091" and gives 91. A text such as "1.2b" leaves at the letter with 1.
    std::string digits;
    for (char c : version) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != '.')
            return 1;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Covers a text of dots alone, which leaves no digits, and a number above 32 bits, where
    // from_chars reports out of range.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 1;
    return value;
}

// The boot switches to this scene, so a name the build cannot load would leave it stuck.
// Without a build list (tools and tests) only the empty name can be told apart.
void CheckFirstScene(std::string& name) {
    const auto& build = Engine::SceneManager::BuildList();
    if (name.empty()) {
        RejectField("first_scene_name", "the scene name is empty");
    } else if (!build.empty() && Engine::SceneManager::BuildIndexOf(name) < 0) {
        // Reached only with a build list present; a negative index means the name is not in it.
        RejectField("first_scene_name", "there is no scene '" + name + "' in the build list");
    } else {
        return;
    }
    // Both rejected cases fall through to here and take the name from a freshly built default
    // object, so the default is written in one place only.
    name = KormoSettingsData{}.first_scene_name;
}

// A number outside the language enumeration would become the current language and be saved.
void DropUnknownLanguages(const char* key, std::vector<LanguageCode>& languages) {
    // Removes entries in place and keeps the order of the rest. The list can end up empty if no
    // entry is a known language.
    std::erase_if(languages, [key](LanguageCode code) {
        if (IsLanguageCode(code)) return false;
        KormoDebugExtensions::Warning(KormoDebug::Game, std::string("ProjectSettings field ") + key + ": " +
                                                            std::to_string(code) +
                                                            " is not a language, dropped");
        return true;
    });
}

KormoSettingsData LoadAsset() {
    std::string path = Engine::SceneManager::AssetsRoot();
    // With an empty root the path stays relative, "Resources/...", where a leading slash would
    // make it absolute.
    if (!path.empty()) path += '/';
    path += "Resources/" + std::string(KormoSettings::kResourceName) + ".json";
    std::ifstream file(path);
    if (!file) {
        KormoDebugExtensions::Warning(KormoDebug::Game,
                                      "ProjectSettings not found at " + path + ", the defaults are used");
        // A missing asset is not an error for the caller: it gets a default-built object after the
        // warning.
        return {};
    }
    try {
        // Catches both a syntax error from the parser and the exception FromJson throws when the
        // root is not an object. Problems in single fields never get this far, since the reader
        // handles them.
        return KormoSettingsData::FromJson(Json::parse(file));
    } catch (const std::exception& e) {
        KormoDebugExtensions::Exception(KormoDebug::Game,
                                        "ProjectSettings unreadable, the defaults are used:", e);
        return {};
    }
}

}  // namespace

// Gives the three known groups their fixed names; every other index gets a name built from its
// number, in the form "Id 12".
std::string Audio::AudioGroupSettings::GetDefaultNameGroup(int index) {
    switch (index) {
        case FX:
            return "FX";
        case VOICE:
            return "VOICE";
        case MUSIC:
            return "MUSIC";
        default:
            return "Id " + std::to_string(index);
    }
}

std::uint32_t KormoSettingsData::global_assets_version() const {
    // The unversioned marker is tested before the general non-zero case, which would otherwise
    // return the marker itself as a version.
    if (custom_global_assets_version == kUnversioned) return 1;
    if (custom_global_assets_version != 0) return custom_global_assets_version;
    // Zero means no custom version was set, so the number comes from the application's version:
    // "1.4.2" gives 142.
    return VersionNumber(Engine::Platform::Version());
}

std::string KormoSettingsData::global_assets_version_folder() const {
    // Unversioned assets have no version folder, although global_assets_version still reports 1
    // for them.
    if (custom_global_assets_version == kUnversioned) return "";
    return std::to_string(KormoSettings::settings().global_assets_version());
}

KormoSettingsData KormoSettingsData::FromJson(const nlohmann::json& json) {
    // The one failure that rejects the whole asset; LoadAsset catches it and falls back to the
    // defaults.
    if (!json.is_object()) throw std::invalid_argument("ProjectSettings is not a JSON object");
    KormoSettingsData d;
    // Every key below must match the asset's spelling exactly, because a key that is not found is
    // skipped silently.
    FieldReader read(json);
    read("android_policy_url", d.android_policy_url);
    read("ios_policy_url", d.ios_policy_url);
    read("android_terms_url", d.android_terms_url);
    read("ios_terms_url", d.ios_terms_url);
    read("click_btn_sound", d.click_btn_sound);
    read("audio_controller_debug", d.audio_controller_debug);
    read("audio_standard_lang", d.audio_standard_lang);
    read("audio_groups", d.audio_groups);
    read("scene_loader_debug", d.scene_loader_debug);
    read("transition_duration", d.transition_duration);
    read("first_scene_name", d.first_scene_name);
    // Must follow the read of the name, since it checks the value that results, whether from the
    // asset or the default.
    CheckFirstScene(d.first_scene_name);
    read("video_player_scene_name", d.video_player_scene_name);
    read("splash_video_path", d.splash_video_path);
    read("transition_method", d.transition_method);
    read("available_languages", d.available_languages);
    // Runs after the read because the enumeration overload accepts any whole number.
    DropUnknownLanguages("available_languages", d.available_languages);
    read("localized_local_storage", d.localized_local_storage);
    DropUnknownLanguages("localized_local_storage", d.localized_local_storage);
    read("locale_text_format", d.locale_text_format);
    read("localized_text_path", d.localized_text_path);
    read("asset_bundle_storage_enabled", d.asset_bundle_storage_enabled);
    read("global_bundle_storage_path", d.global_bundle_storage_path);
    read("custom_global_assets_version", d.custom_global_assets_version);
    read("asset_bundle_request_timeout", d.asset_bundle_request_timeout);
    read("asssetbundle_pathes", d.asssetbundle_pathes);
    read("experimental_logic", d.experimental_logic);
    read("portrait_orientation_only", d.portrait_orientation_only);
    read("static_awake_initialization", d.static_awake_initialization);
    read("resized_capture_hotkey", d.resized_capture_hotkey);
    read("locking_capture_aspects", d.locking_capture_aspects);
    read("hidden_menu_pass_value", d.hidden_menu_pass_value);
    return d;
}

// Loads the asset on the first call and returns the stored object afterwards. The reference stays
// valid, but a module reset changes the values behind it.
const KormoSettingsData& KormoSettings::settings() {
    Init();
    return container_;
}

void KormoSettings::Init() {
    if (loaded_) return;
    // Marked first: the log lines of a failed load read the settings for their channel.
    loaded_ = true;
    // While this runs, a nested settings() call returns at once with the values container_ held
    // before, which are the defaults on a first load.
    container_ = LoadAsset();
    // Copied out on load, so the asset's choice takes effect only once something has asked for the
    // settings.
    AwakeStatic::enabled = container_.static_awake_initialization;
}

bool KormoSettings::AllowedAssetBundles() {
    return settings().asset_bundle_storage_enabled;
}

Engine::ModuleDef KormoSettings::Module() {
    return {.name = "core.settings", .reset = [] {
                // Clearing loaded_ makes the next settings() call read the asset from disk again;
                // until then the defaults stand and AwakeStatic is enabled.
                container_ = {};
                loaded_ = false;
                AwakeStatic::enabled = true;
            }};
}

}  // namespace Kormo
