// The main manifest behind main_manifest.h.
#include "framework/packages/main_manifest.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/settings.h"
#include "framework/packages/bundles_manager.h"
#include "framework/utility/utils.h"

namespace Kormo::AssetBundles {

// The reset covers memory alone: the cache version and the check time stay in the preferences and
// carry over to the next start.
Engine::ModuleDef MainManifest::Module() {
    return {.name = "packages.main_manifest", .reset = [] {
                instance_.reset();
                manifest_state_ = State::Empty;
                loader_.reset();
                LoadAssetBundle::isUsingAlternativeServer = false;
            }};
}

bool MainManifest::IsEnabledManifestLogic() {
    return KormoSettings::settings().asset_bundle_storage_enabled &&
           (BundlesManager::settings().manifest_state & ManifestLogic::Disabled) == 0;
}

// A null manifest is recorded as NotFound, which GetManifest treats as a final answer, so a failed
// fetch isn't repeated until a caller forces it.
void MainManifest::Keep(const ManifestObject& manifest) {
    instance_ = manifest;
    manifest_state_ = manifest ? State::Loaded : State::NotFound;
    loader_.reset();
}

// The callback may run before this returns: with a settled state or with the manifest logic off it
// is called at once and the result is null. Otherwise it waits on the returned loader.
std::shared_ptr<LoadManifestBundle> MainManifest::GetManifest(LoadManifestBundle::ManifestDone result_call,
                                                              bool force_up_version) {
    if (!result_call) throw std::invalid_argument("resul_call");
    if (!force_up_version && (manifest_state_ == State::Loaded || manifest_state_ == State::NotFound)) {
        result_call(manifest_state_ == State::Loaded ? instance_ : nullptr);
        return nullptr;
    }
    // A forced request also joins a running load, so the cache version moves at most once per
    // load.
    if (loader_) {
        loader_->OnComplete(std::move(result_call));
        return loader_;
    }
    if (!IsEnabledManifestLogic()) {
        manifest_state_ = State::NotFound;
        result_call(nullptr);
        return nullptr;
    }
    const auto& settings = BundlesManager::settings();
    // A stored value out of range (edited or damaged) counts from 0 again.
    int cacheVersion = Engine::PlayerPrefs::GetInt(lastManifestCachePref, 0) % kCacheVersions;
    // The remainder keeps the sign in C++: a stored -7 gives -7 % 15 = -7, which becomes 0 here.
    if (cacheVersion < 0) cacheVersion = 0;
    const bool online = Engine::Platform::InternetReachability() != Engine::NetworkReachability::NotReachable;
    const bool due = settings.update_manifest_delay <= 0 ||
                     Utils::HasTimePassed(timeCheckManifestPref, settings.update_manifest_delay, true);
    // Offline, neither the version nor the check time moves, so the hash still matches the copy
    // cached earlier and the refresh stays due for a later call.
    if (online && (force_up_version || (manifest_state_ == State::Empty && due))) {
        // Wraps within 0 to 14: a stored 14 becomes 15 % 15 = 0.
        cacheVersion = (cacheVersion + 1) % kCacheVersions;
        Engine::PlayerPrefs::SetInt(lastManifestCachePref, cacheVersion);
        if (settings.update_manifest_delay > 0) Utils::SetCurrentTimeToPref(timeCheckManifestPref);
    }
    // During a forced refresh this sends unforced callers to the running loader instead of
    // answering them with the old manifest.
    manifest_state_ = State::Empty;
    auto loader = std::make_shared<LoadManifestBundle>(LoadManifestBundle::GetMainManifestURL());
    loader->Init();
    // Registered ahead of the caller's callback, because InitLanguage reads manifest_state() from
    // inside that callback and needs the new state by then.
    loader->OnComplete([](const ManifestObject& manifest) { Keep(manifest); });
    loader->OnComplete(std::move(result_call));
    // The hash is built from numbers rather than from the package's content, and a changed value
    // makes the cache miss. The + 1 keeps cache version 0 from giving zero: with assets version
    // 200, cache version 0 gives 200 and 14 gives 3000. The casts make the product 64 bits wide.
    const std::uint64_t version =
        static_cast<std::uint64_t>(KormoSettings::settings().global_assets_version()) *
        static_cast<std::uint64_t>(cacheVersion + 1);
    loader->SetHash({0, version});
    loader->AllowUpdateApp(false);
    loader->AllowRestartAfterError(0);
    loader->SetWaitNetworkReachable(settings.wait_network_for_sounds);
    // Stored before the load starts, since Keep clears loader_ on completion; storing it
    // afterwards could leave a finished loader there for later callers to join.
    loader_ = loader;
    loader->LoadOnZeroScene();
    return loader;
}

std::vector<Languages::Language> MainManifest::GetAvailableInManifes(
    const ManifestObject& manifest, std::vector<std::string>* not_localized_result) {
    if (!manifest) {
        if (Engine::Platform::IsDevelopmentBuild())
            Utility::KormoDebugExtensions::Warning(Utility::KormoDebug::AssetBundles,
                                                   "Main Asset Bundle Manifest are not found and added "
                                                   "available languages skipped.\nAsset Bundle with "
                                                   "main Manifest must be placed: " +
                                                       LoadManifestBundle::GetMainManifestURL());
        // The locally stored languages are left out as well, so an empty result here doesn't mean
        // that none are stored.
        return {};
    }
    std::vector<Languages::Language> result;
    for (LanguageCode code : KormoSettings::settings().localized_local_storage)
        if (IsLanguageCode(code)) result.push_back(static_cast<Languages::Language>(code));
    const auto& bundles = BundlesManager::settings().bundles;
    const std::string postfix = bundles.empty() ? ".locale" : bundles[0].path.postfix;
    for (const std::string& name : manifest->GetAllAssetBundles()) {
        // With the postfix ".locale" (7 characters), a 12-character name passes its first 5 to
        // Parse. A name of 7 characters or fewer leaves nothing to parse and counts as not
        // localized.
        const std::optional<Languages::Language> language =
            name.size() > postfix.size()
                ? Languages::Parse(std::string_view(name).substr(0, name.size() - postfix.size()))
                : std::nullopt;
        if (language && *language != Languages::Language::None) {
            // A language that is both stored locally and on the server keeps its earlier, local
            // place. The repeat is dropped and doesn't go to `not_localized_result`.
            if (std::ranges::find(result, *language) == result.end()) result.push_back(*language);
        } else if (not_localized_result) {
            not_localized_result->push_back(name);
        }
    }
    return result;
}

void MainManifest::UpdateAvailableLanguagesList(const ManifestObject& manifest) {
    // Without this return a missing manifest would give an empty list and wipe the languages
    // already offered in the settings.
    if (!manifest || (BundlesManager::settings().manifest_state & ManifestLogic::CheckLanguages) == 0) return;
    if (Utility::EditorBridge::isEditor) return;
    std::vector<LanguageCode> codes;
    for (Languages::Language language : GetAvailableInManifes(manifest, nullptr))
        codes.push_back(static_cast<LanguageCode>(language));
    KormoSettings::SetAvailableLanguages(std::move(codes));
}

}  // namespace Kormo::AssetBundles
