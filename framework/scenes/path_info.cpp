// Content paths behind path_info.h.
#include "framework/scenes/path_info.h"

#include <algorithm>
#include <cctype>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace Kormo {

namespace {

// Takes its argument by value, so the caller's name keeps its case. The lambda reads each char as
// unsigned because std::tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string PathInfo::LanguageName(LanguageCode lang) {
    // An installed name function wins over the built-in names for every code, None included.
    // Without one, a code that has no case below becomes its decimal digits, which then serve as
    // the folder name.
    if (names_) return names_(lang);
    switch (lang) {
        case noLanguage:
            return "None";
        case kLanguageEnglish:
            return "English";
        case kLanguageRussian:
            return "Russian";
        default:
            return std::to_string(lang);
    }
}

bool PathInfo::IsLocalLanguage(LanguageCode lang) {
    const auto& local = KormoSettings::settings().localized_local_storage;
    return std::ranges::find(local, lang) != local.end();
}

// An empty prefix comes back empty, and Path reads that as "use the local content folder".
std::string PathInfo::StorageRoot() const {
    return prefix == main_project_folder ? KormoSettings::settings().global_bundle_storage_path : prefix;
}

std::string PathInfo::GetRoot(LanguageCode lang, bool allow_local_lang) const {
    if (allow_local_lang && IsLocalLanguage(lang)) return {};
    return StorageRoot();
}

std::string PathInfo::Path(LanguageCode lang) const {
    return Path(lang, Engine::SceneManager::AssetsRoot() + "/StreamingAssets",
                GetPlatformFolderName(Engine::Platform::Current()),
                KormoSettings::settings().global_assets_version_folder());
}

// Two layouts, chosen by whether GetRoot returns text. The root is taken as it stands, so it must
// bring its own trailing slash: "srv/" with "AndroidBundles", "12", English and postfix "/a" gives
// "srv/AndroidBundles/12/english/a". The local layout leaves the version out.
std::string PathInfo::Path(LanguageCode lang, std::string_view local_root, std::string_view platform,
                           std::string_view version, bool /*allow_editor_redirect*/,
                           bool allow_local_lang) const {
    std::string path;
    const std::string root = GetRoot(lang, allow_local_lang);
    // Empty parts add no separator, so leaving out the platform or version never produces a double
    // slash.
    const auto appendFolder = [&path](std::string_view folder) {
        if (!folder.empty()) path.append(folder).append(separator);
    };
    if (!root.empty()) {
        path = root;
        appendFolder(platform);
        appendFolder(version);
    } else {
        appendFolder(local_root);
        appendFolder(platform);
    }
    // No separator goes between the language and the postfix; a postfix that names a file inside
    // the language folder must start with one.
    if (lang != noLanguage) path += Lower(LanguageName(lang));
    return path + postfix;
}

std::string PathInfo::GetRootForResource(LanguageCode lang, bool allow_local_lang, bool force_local) const {
    const std::string root = StorageRoot();
    if (!force_local && (!allow_local_lang || !IsLocalLanguage(lang))) return root;
    // For "a/b/" the last slash is at 3 and the one before it at 1, so the result is "b/". A root
    // with fewer than two slashes is returned whole.
    const std::size_t last = root.rfind('/');
    // With last == 0 the next search would start at last - 1, which wraps to npos and scans the
    // whole text again.
    if (last == std::string::npos || last == 0) return root;
    const std::size_t before = root.rfind('/', last - 1);
    if (before == std::string::npos) return root;
    return root.substr(before + 1);
}

std::string PathInfo::PathResource(LanguageCode lang, bool allow_local_lang, bool force_local) const {
    std::string path = GetRootForResource(lang, allow_local_lang, force_local);
    if (lang != noLanguage) path += Lower(LanguageName(lang));
    return path + postfix;
}

std::string PathInfo::GetPlatformFolderName(Engine::RuntimePlatform platform) {
    std::string stem;
    switch (platform) {
        case Engine::RuntimePlatform::OSXPlayer:
            stem = osx_standalone_unified;
            break;
        case Engine::RuntimePlatform::WindowsPlayer:
            stem = windows_standalone_unified;
            break;
        case Engine::RuntimePlatform::IPhonePlayer:
            stem = ios_unified;
            break;
        case Engine::RuntimePlatform::Android:
            stem = android_unified;
            break;
        case Engine::RuntimePlatform::LinuxPlayer:
            stem = "LinuxPlayer";
            break;
    }
    return stem.append(postfix_bundles);
}

std::string PathInfo::ToString() const {
    return Path(noLanguage, "", "", "", false);
}

// Mixes the same two fields that operator== compares, so equal paths hash alike. The shifts make
// the order count: swapping prefix and postfix normally changes the result.
std::size_t PathInfo::Hash() const {
    const std::size_t a = std::hash<std::string>{}(prefix);
    const std::size_t b = std::hash<std::string>{}(postfix);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

Engine::ModuleDef PathInfo::Module() {
    return {.name = "scenes.path_info", .reset = [] { names_ = {}; }};
}

}  // namespace Kormo
