// The configured content packages: which package is needed for which scene, when it loads
// (behind the boot scene, before a dependent scene, or in the background after start-up) and
// when it unloads; the start-up hook, the full reload and its developer-menu button.
// Everything here acts only when the framework settings allow packages. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "framework/localization/languages.h"
#include "framework/packages/bundles_settings.h"
#include "framework/packages/load_asset_bundle.h"
#include "framework/scenes/scene_offer.h"

namespace Engine {
class RectTransform;
}

namespace Kormo::AssetBundles {

// One configured package; also a scene offer (priority 500) that loads it before a scene of
// its list and unloads it on other scenes.
class ManagedBundle : public ISceneOffer, public std::enable_shared_from_this<ManagedBundle> {
public:
    using EachLoad = std::function<void(const Package&)>;

    explicit ManagedBundle(ManagedBundleSettings settings) : config(std::move(settings)) {}
    ~ManagedBundle() override = default;

    // The loader's address's last segment while a loader exists; otherwise, localized, the
    // current language's lower-case name followed by the postfix (the package's file name,
    // as the manifest lists it), else the postfix's file part.
    std::string name() const;
    std::string GetURL(Languages::Language language) const;
    // GetURL of the current language (localized) or of None.
    std::string ToString() const;

    std::shared_ptr<LoadAssetBundle> PrepareLoader(const std::string& url = {});
    void LoadForNextScene();
    void LoadOnZeroScene();
    void LoadAsync();
    // Adds a callback for the next completion of the loader.
    void OnNextLoad(LoadAssetBundle::LoadDone callback);
    void WaitNetworkReachable(bool wait);
    void AllowUpdateApp(bool allow);
    void AllowRestartAfterError(bool allow);
    void AbortLoad();
    void Unload(bool unloadAllLoadedObjects);
    bool IsCached() const;
    // The package's asset of that name and type, when the package is loaded and holds it.
    std::shared_ptr<const Engine::ContentPackages::Asset> TryLoadAsset(
        std::string_view assetName, Engine::ContentPackages::AssetType type) const;
    // The loader's progress, else 1 when loaded, else 0.
    float progress() const;
    bool isLoaded() const { return bundle != nullptr; }
    // Aborts the loader and unloads without unloading loaded objects.
    virtual void Dispose();

    // Sets up the dependencies: all scenes load at once, a scene list becomes an offer.
    void InitDependencies();
    // Needs a background load (see BundlesManager::PrepareNext).
    bool NeedsPreparation() const;

    // The scene offer.
    bool IsEmpty() override;
    bool IsValid() override { return true; }
    int priority() override { return 500; }
    OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;
    std::set<std::string> ScenesList() override { return config.dependentScenesArray; }
    std::string OfferScene() override { return name(); }

    ManagedBundleSettings config;
    Package bundle;
    std::shared_ptr<LoadAssetBundle> loader;
    std::vector<EachLoad> eachLoad;

private:
    // Hands an already loaded package to the waiting callbacks; true when no load is needed.
    bool PrepareLoadAction();
    void OnBundleLoaded(const Package& package);
    Hash128 Hash() const;

    std::vector<LoadAssetBundle::LoadDone> waiting;
};

class BundlesManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static constexpr int localizedBundle = 0;
    static constexpr int nonLocalizedBundle = 1;

    // The settings asset, loaded on first use (defaults when it is missing, logged when it
    // cannot be read); switches the AssetBundles channel on with debug_mode.
    static const BundlesSettingsData& settings();
    // Replaces the settings (tests) and builds the package list again.
    static void SetSettings(BundlesSettingsData data);
    // The package at that index; null outside the list.
    static std::shared_ptr<ManagedBundle> GetBundle(int index);
    static std::size_t BundleCount();

    // Start-up hook after the first scene.
    static void StaticAwake();
    // A forced manifest refresh, then every package unloaded, loaded again for the next
    // transition and the current scene entered again.
    static void UpdateAndReloadAllBundles();
    // The developer menu's "Update bundles" button (a tool of the Utility kind).
    static void AddReloadBundlesToHiddenMenu(Engine::RectTransform* rect);
    // Registers the developer-menu contribution.
    static void RegisterHiddenMenu();

    // Loads the next package that needs a background load; its completion goes on.
    static void PrepareNext();
};

}  // namespace Kormo::AssetBundles
