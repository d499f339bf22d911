// The content packages' settings asset "AssetBundlesSettings" (a JSON object whose keys are
// the field names below) and one configured package's settings.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/scenes/path_info.h"

namespace Kormo::AssetBundles {

// Flags of the manifest logic.
struct ManifestLogic {
    static constexpr std::uint8_t Disabled = 1;
    static constexpr std::uint8_t CheckLanguages = 2;
    static constexpr std::uint8_t CheckHashVersion = 4;
    static constexpr std::uint8_t CheckAll = 6;
};

// What the settings say of one package.
struct ManagedBundleSettings {
    static constexpr std::string_view globalVersionFolder = "gvf";

    PathInfo path;
    std::string versionFolder = std::string(globalVersionFolder);
    // The largest int means without end.
    int allowRestartAfterErrorAttemts = 3;
    std::set<std::string> dependentScenesArray;
    bool dependentAllScenes = false;
    bool localized = false;
    bool awakePrepare = false;
    bool unloadOnOtherScenes = false;
};

struct BundlesSettingsData {
    static constexpr std::string_view kResourceName = "AssetBundlesSettings";

    std::uint8_t manifest_state = ManifestLogic::Disabled;
    int update_manifest_delay = 7;  // days
    bool debug_mode = false;
    bool wait_network_for_sounds = false;
    std::string global_bundle_storage_alernativePath;
    std::vector<ManagedBundleSettings> bundles = DefaultBundles();

    // The language package (".locale" under "main", localized) and the shared one.
    static std::vector<ManagedBundleSettings> DefaultBundles();
    // Reads the fields present over the defaults; a field of the wrong type is logged and
    // keeps its default. Throws on a `json` that is no object.
    static BundlesSettingsData FromJson(const nlohmann::json& json);
};

}  // namespace Kormo::AssetBundles
