// The framework's configuration: the settings asset "ProjectSettings" shipped in
// assets/Resources (a JSON object whose keys are the field names below), loaded once
// on first use. A missing or unreadable asset is logged and the defaults are used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace Kormo {

namespace SceneManagement {
enum class TransitionMethod { Default = 0, Tween = 1, None = 2 };
}

enum class TextFormat {
    none = 0,
    JsonSingleRoot = 1,
    XmlSingleRoot = 2,
    Obsolete = 3,
    JsonSeveralRoot = 4,
    XmlSeveralRoot = 5
};

// A language as its number in the language enumeration (English 10, Russian 30).
using LanguageCode = std::int32_t;
inline constexpr LanguageCode kLanguageEnglish = 10;
inline constexpr LanguageCode kLanguageRussian = 30;
// Whether `code` is a member of the language enumeration: None (0) to Vietnamese (39) and
// Hindi (50) to Taiwanese (53).
constexpr bool IsLanguageCode(LanguageCode code) {
    return (code >= 0 && code <= 39) || (code >= 50 && code <= 53);
}

// Where a content file lives: a root ("main", a folder or a server address) and the
// file part appended after the language. Only the stored fields; the path building
// belongs to the content paths.
struct PathSetting {
    std::string prefix;
    std::string postfix;
};

namespace Audio {

// One audio group's switches; the settings hold the FX, VOICE and MUSIC groups in that order.
struct AudioGroupSettings {
    static constexpr int FX = 0;
    static constexpr int VOICE = 1;
    static constexpr int MUSIC = 2;

    AudioGroupSettings() = default;
    AudioGroupSettings(bool isMusicLike, bool isSoloGroup, float volume_multiplier)
        : isMusicLike(isMusicLike), isSoloGroup(isSoloGroup), volume_multiplier(volume_multiplier) {}

    // 0 "FX", 1 "VOICE", 2 "MUSIC", otherwise "Id " + index.
    static std::string GetDefaultNameGroup(int index);

    bool isMusicLike = false;
    bool isSoloGroup = false;
    float volume_multiplier = 1.f;
};

}  // namespace Audio

// The settings asset; a default-constructed one holds the defaults of a new asset.
struct KormoSettingsData {
    static constexpr std::uint32_t kUnversioned = 0xFFFFFFFFu;

    std::string android_policy_url = "https://kormo.games/privacy-policy-android";
    std::string ios_policy_url = "https://kormo.games/privacy-policy-ios";
    std::string android_terms_url = "https://kormo.games/terms-of-use-android";
    std::string ios_terms_url = "https://kormo.games/terms-of-use-ios";
    std::string click_btn_sound = "Button - Click";
    bool audio_controller_debug = false;
    LanguageCode audio_standard_lang = kLanguageRussian;
    std::vector<Audio::AudioGroupSettings> audio_groups = {
        {false, false, 0.8f}, {false, false, 1.0f}, {true, true, 0.3f}};
    bool scene_loader_debug = false;
    float transition_duration = 0.5f;  // seconds
    std::string first_scene_name = "MainMenu";
    std::string video_player_scene_name = "VideoPlayer";
    std::string splash_video_path;
    SceneManagement::TransitionMethod transition_method = SceneManagement::TransitionMethod::Tween;
    std::vector<LanguageCode> available_languages = {kLanguageEnglish, kLanguageRussian};
    std::vector<LanguageCode> localized_local_storage;
    TextFormat locale_text_format = TextFormat::none;
    PathSetting localized_text_path = {"LanguageText/Text", ""};
    bool asset_bundle_storage_enabled = false;
    std::string global_bundle_storage_path;
    std::uint32_t custom_global_assets_version = kUnversioned;
    int asset_bundle_request_timeout = 30;  // seconds
    std::vector<PathSetting> asssetbundle_pathes;
    bool experimental_logic = false;
    bool portrait_orientation_only = false;
    bool static_awake_initialization = true;
    Engine::KeyCode resized_capture_hotkey = Engine::KeyCode::F12;
    bool locking_capture_aspects = false;
    // The developer menu's access code (4 decimal digits), a secret of the build kept in the
    // asset and never logged. Empty (a new asset): the access gate opens for no code.
    std::string hidden_menu_pass_value;

    // 1 when unversioned; the custom value when not 0; else the digits of the
    // application's version text (2.10.5 gives 2105; empty or unparsable gives 1).
    std::uint32_t global_assets_version() const;
    // "" when unversioned, else the decimal text of global_assets_version().
    std::string global_assets_version_folder() const;

    // Reads the fields present in `json` over the defaults. A field of the wrong type is
    // logged (naming the field) and keeps its default. Throws on a `json` that is no object.
    static KormoSettingsData FromJson(const nlohmann::json& json);
};

// The loaded settings; loading them also sets AwakeStatic::enabled.
class KormoSettings {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // The resource the asset is loaded from (assets/Resources/ProjectSettings.json).
    static constexpr std::string_view kResourceName = "ProjectSettings";

    // Loads on first use.
    static const KormoSettingsData& settings();
    // Loads the asset (defaults when missing or unreadable, logged), then copies
    // static_awake_initialization into AwakeStatic::enabled. Later calls do nothing.
    static void Init();
    static bool IsLoaded() { return loaded_; }
    // Whether content packages are on (asset_bundle_storage_enabled).
    static bool AllowedAssetBundles();

private:
    static inline KormoSettingsData container_;
    static inline bool loaded_ = false;
};

}  // namespace Kormo
