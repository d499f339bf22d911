// The main manifest: the small package that lists every content package with its hash and,
// by the package names, the languages on the server. Fetched at most once per run unless a
// refresh is forced; a cache version (0 to 14, kept in preferences) moves on when the kept
// copy is older than the settings allow, so that the package cache fetches it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"
#include "framework/localization/languages.h"
#include "framework/packages/load_asset_bundle.h"

namespace Kormo::AssetBundles {

class MainManifest {
public:
    enum class State : std::uint8_t { Empty = 0, Unloaded = 1, Loaded = 2, NotFound = 3 };

    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr std::string_view timeCheckManifestPref = "MainManifestLastTime";
    static constexpr std::string_view lastManifestCachePref = "MainManifestCacheVersion";
    static constexpr int kCacheVersions = 15;

    // Calls `result_call` with the manifest (or none); returns the running loader or null.
    // Throws std::invalid_argument naming "resul_call" when it is empty.
    static std::shared_ptr<LoadManifestBundle> GetManifest(LoadManifestBundle::ManifestDone result_call,
                                                           bool force_up_version = false);
    // Packages are on and the settings' manifest logic lacks the Disabled flag.
    static bool IsEnabledManifestLogic();
    // With a manifest and the CheckLanguages flag: the settings' offered languages become the
    // locally stored ones followed by the server's.
    static void UpdateAvailableLanguagesList(const ManifestObject& manifest);
    // The locally stored languages, then every language that names a package of the manifest;
    // other package names go to `not_localized_result` when given. Empty without a manifest.
    static std::vector<Languages::Language> GetAvailableInManifes(
        const ManifestObject& manifest, std::vector<std::string>* not_localized_result);

    static State manifest_state() { return manifest_state_; }
    static const ManifestObject& instance() { return instance_; }
    static const std::shared_ptr<LoadManifestBundle>& loader() { return loader_; }

private:
    static void Keep(const ManifestObject& manifest);

    static inline ManifestObject instance_;
    static inline State manifest_state_ = State::Empty;
    static inline std::shared_ptr<LoadManifestBundle> loader_;
};

}  // namespace Kormo::AssetBundles
