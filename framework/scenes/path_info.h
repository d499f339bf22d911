// Where a content file lives (shipped resources, the local content folder or a storage
// server) and its path per language and platform.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "framework/core/settings.h"

namespace Kormo {

class PathInfo {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view postfix_bundles = "Bundles";
    static constexpr std::string_view osx_standalone_unified = "StandaloneOSX";
    static constexpr std::string_view windows_standalone_unified = "StandaloneWindows";
    static constexpr std::string_view android_unified = "Android";
    static constexpr std::string_view ios_unified = "iOS";
    static constexpr std::string_view separator = "/";
    // A prefix of "main" stands for the settings' global storage path.
    static constexpr std::string_view main_project_folder = "main";
    static constexpr std::uint32_t without_version_folder = 4294967295u;
    // The language None: no language part in the path.
    static constexpr LanguageCode noLanguage = 0;

    PathInfo() = default;
    PathInfo(std::string prefix, std::string postfix)
        : prefix(std::move(prefix)), postfix(std::move(postfix)) {}
    PathInfo(const char* prefix, const char* postfix) : PathInfo(std::string(prefix), std::string(postfix)) {}
    // The prefix is empty when `unique`, else "main". (A template, so that two texts
    // never pick this form.)
    template <std::same_as<bool> Unique = bool>
    explicit PathInfo(std::string postfix, Unique unique = true)
        : prefix(unique ? "" : std::string(main_project_folder)), postfix(std::move(postfix)) {}

    // The full path with the streaming-assets folder, the running platform's folder and
    // the settings' version folder.
    std::string Path(LanguageCode lang = noLanguage) const;
    // With a root: root + platform/ + version/; without: local_root/ + platform/. Then the
    // lower-case language name (unless None) and the postfix.
    std::string Path(LanguageCode lang, std::string_view local_root, std::string_view platform,
                     std::string_view version, bool allow_editor_redirect = true,
                     bool allow_local_lang = true) const;
    // The root for resources + the lower-case language name (unless None) + the postfix.
    std::string PathResource(LanguageCode lang, bool allow_local_lang = true, bool force_local = false) const;
    // None for a locally stored language; else the storage path for "main", else the prefix.
    std::string GetRoot(LanguageCode lang = noLanguage, bool allow_local_lang = true) const;
    // The storage root, or only its last folder when the language is stored locally.
    std::string GetRootForResource(LanguageCode lang, bool allow_local_lang, bool force_local) const;

    // "AndroidBundles", "iOSBundles", "StandaloneOSXBundles", "StandaloneWindowsBundles",
    // else the platform's name + "Bundles".
    static std::string GetPlatformFolderName(Engine::RuntimePlatform platform);

    // The language's enumerator name ("English"); the localization installs the full table.
    static void SetLanguageNames(std::function<std::string(LanguageCode)> names) {
        names_ = std::move(names);
    }
    static std::string LanguageName(LanguageCode lang);

    // Path with no language, empty local root, platform and version, no editor redirect.
    std::string ToString() const;
    bool operator==(const PathInfo& other) const = default;
    std::size_t Hash() const;

    std::string prefix;
    std::string postfix;

private:
    static bool IsLocalLanguage(LanguageCode lang);
    std::string StorageRoot() const;

    static inline std::function<std::string(LanguageCode)> names_;
};

}  // namespace Kormo
