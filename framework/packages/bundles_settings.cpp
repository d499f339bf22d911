// The package settings behind bundles_settings.h.
#include "framework/packages/bundles_settings.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/core/debug.h"

namespace Kormo::AssetBundles {

namespace {

using Json = nlohmann::json;

void WrongType(std::string_view field) {
    Utility::KormoDebugExtensions::Error(Utility::KormoDebug::AssetBundles,
                                         "AssetBundlesSettings: the field '" + std::string(field) +
                                             "' has the wrong type; its default is kept");
}

// Leaves `value` alone when the key is absent, so the caller's default stands. Numbers of another
// kind are converted, not rejected: 7.9 for an int field gives 7.
template <class T>
void Read(const Json& json, std::string_view field, T& value) {
    const auto it = json.find(field);
    if (it == json.end()) return;
    try {
        // A failed conversion throws before the assignment, so the default is still intact in the
        // handler.
        value = it->get<T>();
    } catch (const Json::exception&) {
        WrongType(field);
    }
}

// An entry that is no object still yields a package with default settings. Skipping it would shift
// the later entries, which are addressed by their index.
ManagedBundleSettings ReadBundle(const Json& json, std::size_t index) {
    ManagedBundleSettings bundle;
    if (!json.is_object()) {
        WrongType("bundles[" + std::to_string(index) + "]");
        return bundle;
    }
    Read(json, "prefix", bundle.path.prefix);
    Read(json, "postfix", bundle.path.postfix);
    Read(json, "versionFolder", bundle.versionFolder);
    Read(json, "allowRestartAfterErrorAttemts", bundle.allowRestartAfterErrorAttemts);
    Read(json, "dependentScenesArray", bundle.dependentScenesArray);
    Read(json, "dependentAllScenes", bundle.dependentAllScenes);
    Read(json, "localized", bundle.localized);
    Read(json, "awakePrepare", bundle.awakePrepare);
    Read(json, "unloadOnOtherScenes", bundle.unloadOnOtherScenes);
    return bundle;
}

}  // namespace

// The order matters: the language package is at index 0 and the shared one at index 1, matching
// localizedBundle and nonLocalizedBundle in BundlesManager.
std::vector<ManagedBundleSettings> BundlesSettingsData::DefaultBundles() {
    ManagedBundleSettings language;
    language.path = PathInfo(std::string(PathInfo::main_project_folder), ".locale");
    language.localized = true;
    ManagedBundleSettings shared;
    shared.path = PathInfo(std::string(PathInfo::main_project_folder), "nonlanguage.locale");
    return {language, shared};
}

BundlesSettingsData BundlesSettingsData::FromJson(const Json& json) {
    // LoadSettings() catches this and falls back to the defaults.
    if (!json.is_object()) throw std::invalid_argument("AssetBundlesSettings is not a JSON object");
    BundlesSettingsData d;
    Read(json, "manifest_state", d.manifest_state);
    Read(json, "update_manifest_delay", d.update_manifest_delay);
    Read(json, "debug_mode", d.debug_mode);
    Read(json, "wait_network_for_sounds", d.wait_network_for_sounds);
    Read(json, "global_bundle_storage_alernativePath", d.global_bundle_storage_alernativePath);
    if (const auto it = json.find("bundles"); it != json.end()) {
        if (!it->is_array()) {
            WrongType("bundles");
        } else {
            // The list starts out with the two default packages, and the configured ones replace
            // them. An empty array therefore means no packages, whereas an absent key keeps both
            // defaults.
            d.bundles.clear();
            for (std::size_t i = 0; i < it->size(); ++i) d.bundles.push_back(ReadBundle((*it)[i], i));
        }
    }
    return d;
}

}  // namespace Kormo::AssetBundles
