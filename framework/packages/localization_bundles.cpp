// The package-fed clip storage behind localization_bundles.h.
#include "framework/packages/localization_bundles.h"

#include "framework/core/awake_static.h"
#include "framework/core/debug.h"
#include "framework/core/settings.h"
#include "framework/localization/localization_manager.h"
#include "framework/packages/bundles_manager.h"
#include "framework/packages/main_manifest.h"

namespace Kormo::AssetBundles {

namespace {

using Language = Languages::Language;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Runs `body` with the storage while it exists.
template <class F>
auto Guarded(const std::shared_ptr<LocalizationBundles*>& alive, F body) {
    // The callback holds a weak reference, so it doesn't prolong the life of `alive`. Once the
    // storage is destroyed, lock() gives null and a late package or manifest is dropped instead of
    // reaching a dead object.
    return [weak = std::weak_ptr<LocalizationBundles*>(alive), body](const auto& value) {
        if (auto self = weak.lock()) body(**self, value);
    };
}

}  // namespace

// `alive` must be set before the body, because GetManifest may call back before it returns, when
// the manifest state is settled or the manifest logic is off. The lambda then runs inside this
// constructor.
LocalizationBundles::LocalizationBundles() : alive(std::make_shared<LocalizationBundles*>(this)) {
    MainManifest::GetManifest(Guarded(alive, [](LocalizationBundles& self, const ManifestObject& manifest) {
        if (auto shared = BundlesManager::GetBundle(BundlesManager::nonLocalizedBundle)) {
            shared->eachLoad.push_back(Guarded(
                self.alive,
                [](LocalizationBundles& me, const Package& package) { me.FillClips(package, false); }));
            shared->WaitNetworkReachable(BundlesManager::settings().wait_network_for_sounds);
            shared->LoadOnZeroScene();
        }
        // This comes before detection so that the settings already hold the server's languages.
        // Without a manifest the list stays as it was, and InitLanguage skips its availability
        // check.
        MainManifest::UpdateAvailableLanguagesList(manifest);
        self.InitLanguage(Languages::GetOverrideLanguage(Languages::DetectLanguage(false)));
    }));
}

LocalizationBundles::~LocalizationBundles() = default;

void LocalizationBundles::SetTarget(Language language) {
    target_lang_ = language;
    onTargetChanged.Invoke(language);
}

void LocalizationBundles::InitLanguage(Language required) {
    if (required == target_lang_) return;
    auto package = BundlesManager::GetBundle(BundlesManager::localizedBundle);
    if (!package) {
        KormoDebugExtensions::Error(KormoDebug::AssetBundles,
                                    "InitLanguage: no language package is configured");
        return;
    }
    // Stops the load for the previous target. FillClips marks what arrives as target_lang_, so a
    // late package of the old language would be recorded under the new one.
    if (target_lang_ != Language::None) package->AbortLoad();
    const Language main = Languages::GetMainLanguage();
    const bool manifestLoaded = MainManifest::manifest_state() == MainManifest::State::Loaded;
    if (manifestLoaded && !Languages::IsAvailable(required)) {
        if (loaded_lang != Language::None) {
            SetTarget(loaded_lang);
            return;
        }
        if (required == main) {
            KormoDebugExtensions::Error(KormoDebug::AssetBundles,
                                        "Initialization language are skipped because " +
                                            Languages::Name(required) + " bundles not found.");
            return;
        }
        required = main;
    }
    SetTarget(required);
    // Reached when the target returns to the loaded language: with A loaded and B downloading, a
    // request for A aborts B, sets the target back to A and ends here, as A's clips are still in
    // the table.
    if (required == loaded_lang) return;
    package->PrepareLoader(package->GetURL(required));
    package->OnNextLoad(Guarded(
        alive, [](LocalizationBundles& self, const Package& arrived) { self.OnLanguageArrived(arrived); }));
    package->AllowUpdateApp(manifestLoaded || required == main);
    package->WaitNetworkReachable(BundlesManager::settings().wait_network_for_sounds);
    package->LoadOnZeroScene();
}

void LocalizationBundles::OnLanguageArrived(const Package& package) {
    if (package) {
        FillClips(package, true);
        return;
    }
    if (BundlesManager::settings().debug_mode)
        KormoDebugExtensions::Warning(KormoDebug::AssetBundles,
                                      "InitLanguage failure - AssetBundle is null!");
    // With a language already loaded, its clips stay in the table; the fallback below serves a
    // start with nothing loaded.
    if (loaded_lang != Language::None) return;
    const Language main = Languages::GetMainLanguage();
    // The main language is the last resort, so its failure ends the chain here; asking for it
    // again would repeat the load that just failed.
    if (target_lang_ == main) {
        SetReadyLanguage(main, false);
        return;
    }
    // Cleared without raising onTargetChanged. With None as the target, InitLanguage doesn't call
    // AbortLoad for the load that has just ended.
    target_lang_ = Language::None;
    InitLanguage(main);
}

void LocalizationBundles::FillClips(const Package& package, bool localized) {
    const auto operation = package->LoadAllAssetsAsync(Engine::ContentPackages::AssetType::AudioClip);
    ClipTable& table = localized ? language_sounds : nonlanguage_sounds;
    table.clear();
    for (const auto& asset : operation->assets())
        if (asset->clip) AddSound(asset->clip, table);
    if (table.empty())
        KormoDebugExtensions::Error(
            KormoDebug::AssetBundles,
            std::string(localized ? "Localized" : "Non-Localized") + " AssetBundle have no AudioClips");
    // Runs for an empty table too, so a language package without clips still marks its language.
    // The shared package leaves the ready language alone.
    if (localized) SetReadyLanguage(target_lang_, true);
}

// Gives the target even while its package is still downloading; IsLanguageReady tells whether the
// clips have arrived.
Language LocalizationBundles::GetLoadedLang() const {
    return target_lang_ != Language::None ? target_lang_ : Languages::DetectLanguage(true);
}

bool LocalizationBundles::IsLanguageReady() const {
    return target_lang_ == loaded_lang && loaded_lang != Language::None;
}

void LocalizationBundlesStorage::Init() {
    AwakeStatic::Done(typeid(LocalizationBundlesStorage));
    if (!KormoSettings::settings().asset_bundle_storage_enabled) return;
    LocalizationManager::Initialize(std::make_unique<LocalizationBundles>(), Language::None);
}

}  // namespace Kormo::AssetBundles
