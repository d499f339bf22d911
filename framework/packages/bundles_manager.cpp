// The configured packages behind bundles_manager.h.
#include "framework/packages/bundles_manager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "framework/core/awake_static.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/settings.h"
#include "framework/packages/main_manifest.h"
#include "framework/scenes/scene_loader.h"
#include "framework/utility/const_settings.h"
#include "framework/utility/utils.h"

namespace Kormo::AssetBundles {

namespace {

using SceneManagement::SceneLoaderBase;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;
namespace Packages = Engine::ContentPackages;

void Log(std::string_view message) {
    KormoDebugExtensions::Log(KormoDebug::AssetBundles, message);
}

// One instance serves the whole manager; State() hands it out, and the module's reset puts it back
// to this empty form.
struct ManagerState {
    // Empty means not loaded yet: BundlesManager::settings() reads the asset only then, while
    // SetSettings() fills it directly.
    std::optional<BundlesSettingsData> settings;
    std::vector<std::shared_ptr<ManagedBundle>> bundles;
    // The index PrepareNext() looks at next. It only moves forward, so a package that was passed
    // over or failed is not visited again.
    std::size_t prepareIndex = 0;
    bool listening = false;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// A missing asset gives the defaults silently. A null result from LoadJson or an exception, such
// as FromJson's for a root that is no object, gives them with a logged error. A single field of
// the wrong type does not end up here, because FromJson deals with it and goes on.
BundlesSettingsData LoadSettings() {
    const std::string_view name = BundlesSettingsData::kResourceName;
    if (!Engine::Resources::Exists(name, ".json")) return {};
    try {
        if (auto json = Engine::Resources::LoadJson(name)) return BundlesSettingsData::FromJson(*json);
        KormoDebugExtensions::Error(KormoDebug::AssetBundles,
                                    "AssetBundlesSettings unreadable, the defaults are used");
    } catch (const std::exception& e) {
        KormoDebugExtensions::Exception(KormoDebug::AssetBundles,
                                        "AssetBundlesSettings unreadable, the defaults are used:", e);
    }
    return {};
}

// Needs state.settings to be filled, since it is dereferenced unchecked. The new list keeps the
// order of the settings, so an index means the same entry in both.
void BuildBundles() {
    auto& state = State();
    // Other holders may still share these packages, and dropping the pointers alone would neither
    // abort a load nor unload anything; that is done by Dispose().
    for (const auto& bundle : state.bundles) bundle->Dispose();
    state.bundles.clear();
    for (const auto& config : state.settings->bundles)
        state.bundles.push_back(std::make_shared<ManagedBundle>(config));
    if (state.settings->debug_mode) KormoDebugExtensions::SetEnabled(KormoDebug::AssetBundles, true);
}

// Declared ahead because StopListening() and the handler refer to each other.
void OnSceneUnloaded(Engine::Scene scene);

void StopListening() {
    if (!State().listening) return;
    Engine::SceneManager::sceneUnloaded.Remove(&OnSceneUnloaded);
    State().listening = false;
}

void OnSceneUnloaded(Engine::Scene scene) {
    // Only the unloading of the scene with build index 0 starts the background loads; a scene with
    // index 2, for instance, changes nothing and the handler stays registered.
    if (scene.buildIndex() != 0) return;
    StopListening();
    BundlesManager::PrepareNext();
}

}  // namespace

// ---- ManagedBundle ------------------------------------------------------------------------

std::string ManagedBundle::name() const {
    // An existing loader decides the name, so after a language change a running load keeps the
    // name it was started with until the loader is dropped.
    if (loader) return loader->name();
    const std::string& postfix = config.path.postfix;
    if (config.localized) {
        // The package's file, its address and the manifest carry the lower-case language name.
        std::string language = Languages::Name(Languages::GetLanguage());
        // The character goes in as unsigned char because std::tolower is undefined for negative
        // values other than EOF.
        std::ranges::transform(language, language.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return language + postfix;
    }
    // Without a slash the whole postfix is the name: "nonlanguage.locale" stays as it is, and
    // "packs/shared.locale" gives "shared.locale".
    const std::size_t slash = postfix.rfind('/');
    return slash == std::string::npos ? postfix : postfix.substr(slash + 1);
}

// The folder value "gvf" is a marker that is replaced by the framework settings' folder; any other
// value goes into the address as written.
std::string ManagedBundle::GetURL(Languages::Language language) const {
    const std::string version = config.versionFolder == ManagedBundleSettings::globalVersionFolder
                                    ? KormoSettings::settings().global_assets_version_folder()
                                    : config.versionFolder;
    return config.path.Path(static_cast<LanguageCode>(language),
                            Engine::SceneManager::AssetsRoot() + "/StreamingAssets",
                            PathInfo::GetPlatformFolderName(Engine::Platform::Current()), version);
}

std::string ManagedBundle::ToString() const {
    return GetURL(config.localized ? Languages::GetLanguage() : Languages::Language::None);
}

// Picks the version from three sources in order: the manifest, when its check is on and it is
// present; the global assets version for the "gvf" folder; otherwise the number taken from the
// folder's own name. As a bit test, CheckAll passes (6 & 4 = 4) and Disabled does not (1 & 4 = 0).
Hash128 ManagedBundle::Hash() const {
    if ((BundlesManager::settings().manifest_state & ManifestLogic::CheckHashVersion) != 0) {
        if (const auto& manifest = MainManifest::instance()) return manifest->GetAssetBundleHash(name());
    }
    if (config.versionFolder == ManagedBundleSettings::globalVersionFolder)
        return Hash128::FromVersion(KormoSettings::settings().global_assets_version());
    return Hash128::FromVersion(ConstSettings::GetVersionNumber(config.versionFolder));
}

// Creates the loader on the first call and returns the same one until it is dropped. An existing
// loader takes a new address and hash only when `url` is not empty. The package must be owned by a
// shared_ptr, as BuildBundles() arranges, because shared_from_this() throws otherwise.
std::shared_ptr<LoadAssetBundle> ManagedBundle::PrepareLoader(const std::string& url) {
    if (!loader) {
        loader = std::make_shared<LoadAssetBundle>(url.empty() ? ToString() : url);
        // Comes after the assignment to `loader`: with the manifest check on, Hash() goes through
        // name(), which asks the loader as soon as there is one.
        loader->SetHash(Hash());
        // Both pointers are weak because the package owns the loader and the loader stores this
        // callback; a strong pointer to either would form a cycle that keeps them alive.
        const std::weak_ptr<ManagedBundle> weak = shared_from_this();
        const std::weak_ptr<LoadAssetBundle> mine = loader;
        loader->OnComplete([weak, mine](const Package& package) {
            auto self = weak.lock();
            // A loader replaced meanwhile reports to nobody.
            if (self && self->loader == mine.lock()) self->OnBundleLoaded(package);
        });
    } else if (!url.empty()) {
        loader->SetURL(url);
        loader->SetHash(Hash());
    }
    loader->AllowRestartAfterError(config.allowRestartAfterErrorAttemts);
    return loader;
}

// Returns true when the caller still has to start the loader, and false when the package in memory
// has already been handed to the waiting callbacks. The name is compared too, so a localized
// package loaded for the previous language does not count once name() gives another one.
bool ManagedBundle::PrepareLoadAction() {
    if (bundle && bundle->name() == name()) {
        // The list is taken out before the calls, so a callback that uses OnNextLoad() adds to the
        // next round and not to the list being walked.
        const auto callbacks = std::move(waiting);
        waiting.clear();
        for (const auto& callback : callbacks) callback(bundle);
        Log("Already loaded bundle: " + name());
        return false;
    }
    PrepareLoader();
    return true;
}

void ManagedBundle::LoadForNextScene() {
    // After a failed load OnBundleLoaded() leaves the finished loader in place. It is dropped here
    // so that PrepareLoader() makes a new one with the present address and hash.
    if (!bundle && loader && loader->isDone()) {
        loader.reset();
        Unload(true);
    }
    Log("State: " + std::string(loader && loader->isDone() ? "True" : "False"));
    if (!PrepareLoadAction()) return;
    Log("Init load for next scene bundle: " + name());
    loader->LoadForNextScene();
}

void ManagedBundle::LoadOnZeroScene() {
    if (!PrepareLoadAction()) return;
    Log("Init Zero scene load bundle: " + name());
    loader->LoadOnZeroScene();
}

void ManagedBundle::LoadAsync() {
    if (!PrepareLoadAction()) return;
    Log("Init Async load bundle: " + name());
    loader->LoadAsync();
}

void ManagedBundle::OnNextLoad(LoadAssetBundle::LoadDone callback) {
    if (callback) waiting.push_back(std::move(callback));
}

// Creates the loader when there is none. The choice is stored in that loader and goes with it when
// the load completes or is aborted.
void ManagedBundle::WaitNetworkReachable(bool wait) {
    PrepareLoader()->SetWaitNetworkReachable(wait);
}

void ManagedBundle::AllowUpdateApp(bool allow) {
    PrepareLoader()->AllowUpdateApp(allow);
}

void ManagedBundle::AllowRestartAfterError(bool allow) {
    PrepareLoader()->AllowRestartAfterError(allow ? config.allowRestartAfterErrorAttemts : 0);
}

// The aborted load's loader and waiting callbacks go with it, so that a later load starts
// afresh and no stale completion arrives.
void ManagedBundle::AbortLoad() {
    if (loader) {
        // Disposing clears the loader's callbacks, and its identifier is still needed for the next
        // call, so the pointer is reset only afterwards.
        loader->Dispose();
        SceneLoaderBase::RemoveLoadable(loader->identifier());
    }
    loader.reset();
    waiting.clear();
}

// Receives the result of the loader. A package replaces the held one, goes to the lasting
// `eachLoad` listeners and then to the one-time `waiting` callbacks. A null result leaves `bundle`
// and `loader` as they are and reaches the one-time callbacks alone, which lets the chain of
// PrepareNext() go on after a failure.
void ManagedBundle::OnBundleLoaded(const Package& package) {
    const auto callbacks = std::move(waiting);
    waiting.clear();
    if (!package) {
        Log("OnBundleLoaded is Null");
    } else {
        // The comparison keeps a package that is delivered a second time from being unloaded just
        // before its use.
        if (bundle && bundle != package) bundle->Unload(true);
        bundle = package;
        // Walks a copy, so a listener may change `eachLoad` while it runs.
        for (const auto& callback : std::vector<EachLoad>(eachLoad)) {
            try {
                callback(package);
            } catch (const std::exception& e) {
                Utils::LogException(e, "ManagedBundle.eachLoad");
            }
        }
        // Dropped before the one-time callbacks, so one of them can start another load with a
        // fresh loader. The loader survives this call because its routine holds a pointer to
        // itself.
        loader.reset();
        Log("Loaded in memory " + package->name());
    }
    for (const auto& callback : callbacks) {
        // Exceptions are caught one callback at a time, so one that throws does not keep the
        // result from the rest.
        try {
            callback(package);
        } catch (const std::exception& e) {
            Utils::LogException(e, "ManagedBundle.OnNextLoad");
        }
    }
}

// Does nothing when no package is loaded. For a package that all scenes depend on, the error is
// only a notice and the unloading still takes place.
void ManagedBundle::Unload(bool unloadAllLoadedObjects) {
    if (!bundle) return;
    Log("Unload from memory " + bundle->name());
    if (config.dependentAllScenes)
        KormoDebugExtensions::Error(
            KormoDebug::AssetBundles,
            bundle->name() +
                " is dependent all scenes but you call unload Bundle. You must Load again for "
                "use Assets from Bundle");
    bundle->Unload(unloadAllLoadedObjects);
    bundle.reset();
}

bool ManagedBundle::IsCached() const {
    return Packages::IsVersionCached(loader ? loader->identifier() : ToString(), Hash());
}

std::shared_ptr<const Packages::Asset> ManagedBundle::TryLoadAsset(std::string_view assetName,
                                                                   Packages::AssetType type) const {
    return bundle ? bundle->LoadAsset(assetName, type) : nullptr;
}

// Once OnBundleLoaded() has dropped the loader, the held package keeps the value at 1; after
// AbortLoad() without a package it falls to 0.
float ManagedBundle::progress() const {
    if (loader) return loader->progress();
    return bundle ? 1.f : 0.f;
}

void ManagedBundle::Dispose() {
    // Aborting first means that no completion can put a package back after the unload. The waiting
    // callbacks are discarded without being called.
    AbortLoad();
    Unload(false);
}

void ManagedBundle::InitDependencies() {
    if (config.dependentAllScenes) {
        LoadForNextScene();
        return;
    }
    if (config.dependentScenesArray.empty()) return;
    // Registering makes later transitions ask TryShow().
    SceneLoaderBase::AddOffer(shared_from_this());
    // A transition already under way began before the offer was added, so its target is compared
    // with the list here.
    if (auto transition = SceneLoaderBase::CurrentTransition();
        transition && config.dependentScenesArray.contains(transition->target_scene()))
        LoadForNextScene();
}

// With both unloadOnOtherScenes and a scene list, a package counts only while its version is not
// cached, since TryShow() loads it for its scenes anyway. Without one of the two, the cache plays
// no part.
bool ManagedBundle::NeedsPreparation() const {
    return !config.dependentAllScenes && config.awakePrepare && !isLoaded() &&
           (!config.unloadOnOtherScenes || config.dependentScenesArray.empty() || !IsCached());
}

// True in the same two cases in which InitDependencies() adds no offer.
bool ManagedBundle::IsEmpty() {
    return config.dependentAllScenes || config.dependentScenesArray.empty();
}

// Uses the question as a signal that a transition is coming: it loads or unloads and answers
// Skipped on each path. With the list {"Game"} and unloadOnOtherScenes set, going from "Menu" to
// "Game" loads the package and going back unloads it with its objects; without that flag it stays
// in memory.
OfferReply ManagedBundle::TryShow(const std::string& current_scene, const std::string& target_scene) {
    Log("Check '" + name() + "'bundle dependencies for scene " + target_scene);
    if (current_scene == target_scene) return OfferReply::Skipped;
    const bool listed = config.dependentScenesArray.contains(target_scene);
    if (isLoaded() && config.unloadOnOtherScenes && !listed)
        Unload(true);
    else if (!isLoaded() && listed)
        LoadForNextScene();
    return OfferReply::Skipped;
}

// ---- BundlesManager -----------------------------------------------------------------------

Engine::ModuleDef BundlesManager::Module() {
    return {.name = "packages.bundles_manager", .reset = [] {
                auto& state = State();
                // Must precede the clearing of the state, because the `listening` flag tells
                // whether there is a handler to remove.
                StopListening();
                for (const auto& bundle : state.bundles) bundle->Dispose();
                state = {};
            }};
}

const BundlesSettingsData& BundlesManager::settings() {
    auto& state = State();
    if (!state.settings) {
        // Filled before BuildBundles(), which reads it.
        state.settings = LoadSettings();
        BuildBundles();
    }
    return *state.settings;
}

void BundlesManager::SetSettings(BundlesSettingsData data) {
    // Packages handed out earlier by GetBundle() are disposed by the rebuild and are no longer in
    // the list.
    State().settings = std::move(data);
    BuildBundles();
}

std::shared_ptr<ManagedBundle> BundlesManager::GetBundle(int index) {
    // Called for its effect: the first use loads the settings and builds the package list.
    settings();
    const auto& bundles = State().bundles;
    if (index < 0 || static_cast<std::size_t>(index) >= bundles.size()) return nullptr;
    return bundles[static_cast<std::size_t>(index)];
}

std::size_t BundlesManager::BundleCount() {
    settings();
    return State().bundles.size();
}

void BundlesManager::StaticAwake() {
    AwakeStatic::Done(typeid(BundlesManager));
    if (!KormoSettings::AllowedAssetBundles()) return;
    settings();
    // The packages wait for the manifest because Hash() may take their versions from it. The
    // argument is ignored, so a null manifest leads to the same set-up.
    MainManifest::GetManifest([](const ManifestObject&) {
        // Walks a copy, so a change to the list during the set-up does not disturb the loop.
        for (const auto& bundle : std::vector(State().bundles)) bundle->InitDependencies();
        // Keeps the handler registered once even if this callback runs again.
        if (!State().listening) {
            Engine::SceneManager::sceneUnloaded.Add(&OnSceneUnloaded);
            State().listening = true;
        }
    });
}

// Loads one package at a time, each completion calling this method again. With three packages of
// which only the second needs loading, the first call passes index 0, starts index 1 and leaves
// prepareIndex at 2; the completion then looks at index 2 and ends.
void BundlesManager::PrepareNext() {
    auto& state = State();
    while (state.prepareIndex < state.bundles.size()) {
        const auto bundle = state.bundles[state.prepareIndex++];
        if (!bundle->NeedsPreparation()) continue;
        // Has to be added before LoadAsync(), which calls the waiting callbacks at once if the
        // package turns out to be loaded.
        bundle->OnNextLoad([](const Package&) { PrepareNext(); });
        bundle->LoadAsync();
        return;
    }
}

void BundlesManager::UpdateAndReloadAllBundles() {
    MainManifest::GetManifest(
        [](const ManifestObject& manifest) {
            // Stands before the null check, so the language list is updated without a manifest
            // too, while the packages are then left alone.
            MainManifest::UpdateAvailableLanguagesList(manifest);
            if (!manifest) return;
            const auto bundles = State().bundles;
            // All packages are unloaded before any is loaded, since PrepareLoadAction() would
            // otherwise answer with the copy in memory. The false keeps objects already in use by
            // the current scene until it is entered again.
            for (const auto& bundle : bundles) bundle->Unload(false);
            for (const auto& bundle : bundles) bundle->LoadForNextScene();
            SceneLoaderBase::SwitchToScene(SceneLoaderBase::GetCurrentSceneName());
        },
        true);
}

void BundlesManager::AddReloadBundlesToHiddenMenu(Engine::RectTransform* rect) {
    CanvasConstructor::AddButton(rect, "Update bundles", [] { UpdateAndReloadAllBundles(); });
}

void BundlesManager::RegisterHiddenMenu() {
    Utility::HiddenMenuExtensions::AddUtility("Kormo.AssetBundles.BundlesManager",
                                              "AddReloadBundlesToHiddenMenu", 0,
                                              &BundlesManager::AddReloadBundlesToHiddenMenu);
}

}  // namespace Kormo::AssetBundles
