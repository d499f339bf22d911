// The package loaders behind load_asset_bundle.h.
#include "framework/packages/load_asset_bundle.h"

#include <algorithm>
#include <optional>

#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/analytics/analytics_manager.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/next_frame_call.h"
#include "framework/core/settings.h"
#include "framework/packages/bundles_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/ui/service_message.h"
#include "framework/update/wait_allow_internet.h"
#include "framework/utility/const_settings.h"
#include "framework/utility/utils.h"

namespace Kormo::AssetBundles {

namespace {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;
namespace Packages = Engine::ContentPackages;

void Log(std::string_view message) {
    KormoDebugExtensions::Log(KormoDebug::AssetBundles, message);
}

void Report(std::string_view value) {
    AnalyticsManager::Log(AnalyticsEvents::DownloadFromServer, LoadAssetBundle::analyticsTable,
                          std::string(value));
}

std::string Flag(bool value) {
    return value ? "True" : "False";
}

bool NoNetwork() {
    return Engine::Platform::InternetReachability() == Engine::NetworkReachability::NotReachable;
}

// The update panel is for the phones; the editor and the desktop players have no store.
bool UpdatePanelAllowed() {
    return !Utility::EditorBridge::isEditor && Engine::Platform::IsMobile();
}

}  // namespace

// The base is initialized first and gets a copy of the address; only then is the parameter moved
// into url_.
LoadAssetBundle::LoadAssetBundle(std::string bundle_url)
    : LoadableObject(bundle_url), url_(std::move(bundle_url)) {}

// Callbacks stay in the list after a completion, unlike the one-time lists of ManagedBundle and
// LoadManifestBundle. An empty callback is ignored.
std::shared_ptr<LoadAssetBundle> LoadAssetBundle::OnComplete(LoadDone callback) {
    if (callback) OnLoadDone.push_back(std::move(callback));
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::SetGlobalVersion() {
    bundle_hash_ = Hash128::FromVersion(KormoSettings::settings().global_assets_version());
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::SetVersion(std::uint32_t version) {
    bundle_hash_ = Hash128::FromVersion(version);
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::SetHash(Hash128 hash) {
    bundle_hash_ = hash;
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::SetWaitNetworkReachable(bool wait) {
    allow_wait_connection_ = wait;
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::AllowUpdateApp(bool allow) {
    allow_update_app_dialogue_ = allow;
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::AllowRestartAfterError(bool allow) {
    return AllowRestartAfterError(allow ? 3 : 0);
}

// Sets the allowance and the rest together; GetInstruction() fills the rest up again from the
// allowance when a download starts.
std::shared_ptr<LoadAssetBundle> LoadAssetBundle::AllowRestartAfterError(int attempts) {
    allowed_attempts_ = attempts;
    attempts_left_ = attempts;
    return Self();
}

std::shared_ptr<LoadAssetBundle> LoadAssetBundle::ClearAllCachedVersions() {
    Packages::ClearAllCachedVersions(name());
    return Self();
}

// Makes the loader ready to start again but keeps its hash, which is why
// ManagedBundle::PrepareLoader() sets the hash right after.
std::shared_ptr<LoadAssetBundle> LoadAssetBundle::SetURL(std::string url) {
    url_ = std::move(url);
    return Reset();
}

// Clears only the two state flags; callbacks, hash and attempts remain.
std::shared_ptr<LoadAssetBundle> LoadAssetBundle::Reset() {
    isDone_ = false;
    loadPrepared_ = false;
    return Self();
}

// The finished flag is asked first, so the result is 1 whatever the operations say. A valid
// download goes before a file load, and before either exists the result is 0.
float LoadAssetBundle::progress() const {
    if (isDone_) return 1;
    if (load_operation.valid()) return load_operation.progress();
    if (file_operation) return file_operation->progress();
    return 0;
}

bool LoadAssetBundle::IsCached() const {
    return Packages::IsVersionCached(url_, bundle_hash_);
}

// Clearing the callbacks means that a disposed loader reports no later result to its receivers.
void LoadAssetBundle::Dispose() {
    LoadableObject::Dispose();
    load_operation.Abort();
    HideNetworkPanel();
    OnLoadDone.clear();
}

// Empty when no alternative is configured, which the download loop takes as having no second
// server. Otherwise the first occurrence of the storage path is replaced: with storage "one" and
// alternative "two", "one/main/a.locale" becomes "two/main/a.locale". If the path does not occur,
// the address comes back unchanged.
std::string LoadAssetBundle::AlternativeURL() const {
    const std::string& alternative = BundlesManager::settings().global_bundle_storage_alernativePath;
    const std::string& storage = KormoSettings::settings().global_bundle_storage_path;
    if (alternative.empty()) return {};
    std::string url = url_;
    if (!storage.empty())
        if (const std::size_t at = url.find(storage); at != std::string::npos)
            url.replace(at, storage.size(), alternative);
    return url;
}

// Delivers the end of a load to the receivers, with null standing for failure. It does not stop
// the routine itself, so the calls in GetInstruction() are followed by co_return.
void LoadAssetBundle::BreakLoad(const Package& result) {
    ServiceMessage::Hide();
    HideNetworkPanel();
    if (OnLoadDone.empty()) {
        KormoDebugExtensions::Error(
            KormoDebug::AssetBundles,
            "Load '" + name() +
                "' bundle has no receiver for OnComplete callback. Is left in memory permanently. It is "
                "strongly "
                "recommended to manage the downloaded AssetBundles for free resources.");
        return;
    }
    // A receiver may drop this loader or add callbacks; the list is walked as it stood.
    const auto callbacks = OnLoadDone;
    for (const auto& callback : callbacks) {
        // A receiver that throws is logged and the remaining ones still get the result.
        try {
            callback(result);
        } catch (const std::exception& e) {
            Utils::LogException(e, "LoadAssetBundle.OnLoadDone");
        }
    }
}

// Returns true when the load is over, with the receivers already told, and false when another try
// is due. With 3 attempts allowed, the first three errors leave 2, 1 and 0 and the fourth ends the
// load; with 0 the first error ends it.
bool LoadAssetBundle::IsBreakOnError(std::string message) {
    if (message.empty()) message = "Skip on lost connection";
    KormoDebugExtensions::Error(KormoDebug::AssetBundles, "Load error: " + message + ". URL: " + url_);
    // The same message several times in a row is reported to analytics once, so this comparison
    // has to come before last_error_ is overwritten.
    if (message != last_error_) Report(message);
    if (attempts_left_ <= 0) {
        BreakLoad(nullptr);
        return true;
    }
    --attempts_left_;
    Log("Attempts left:" + std::to_string(attempts_left_));
    last_error_ = std::move(message);
    return false;
}

void LoadAssetBundle::UpdateNetworkPanel() {
    // Once an error has been recorded, this method neither shows nor hides the panel.
    if (!last_error_.empty()) return;
    const bool wanted = SceneManagement::SceneLoaderBase::IsLoadingLevel() && NoNetwork();
    // Called on each frame of a download, so the panel is created only when none is held.
    if (wanted && !network_panel.Get())
        network_panel = WarningPanel::Show(WaitAllowInternet::LangTextWaitNetworcConnection(), true, true)
                            ->SetEndlessProgress();
    else if (!wanted)
        HideNetworkPanel();
}

void LoadAssetBundle::HideNetworkPanel() {
    // The panel may have gone or been disposed by other means, so both are checked before it is
    // hidden.
    if (WarningPanel* panel = network_panel.Get(); panel && !panel->disposed()) panel->HideMessage();
    network_panel = nullptr;
}

// The load as a routine: a file load for an address that is no valid URL, otherwise a network
// check for uncached packages and a loop of download tries. Success and final failure both go
// through BreakLoad(). When isDone_ is set from outside, the routine ends without reporting.
Engine::Routine LoadAssetBundle::GetInstruction() {
    auto self = Self();  // the routine keeps its loader alive
    // A loader that was given no version uses the global assets version, so the cache lookup and
    // the download below have a hash.
    if (!bundle_hash_.isValid()) SetGlobalVersion();
    // The local path uses neither the version cache nor the retries; the operation's package is
    // passed on even when it is null.
    if (!IsValidURL()) {
        Log("Start Local load: " + url_);
        file_operation = Packages::LoadFromFileAsync(url_);
        while (!file_operation->isDone()) co_yield nullptr;
        BreakLoad(file_operation->package());
        co_return;
    }
    attempts_left_ = allowed_attempts_;
    // Read once, before the download, because the download itself may fill the cache. The value
    // later decides whether analytics and the clearing of other versions apply.
    cached_version_ = IsCached();
    Log("Start Load: " + url_ + " Cached: " + Flag(cached_version_));
    if (!cached_version_) {
        Log("Is Cached: " + url_ + " Cached: " + Flag(cached_version_));
        if (allow_wait_connection_) {
            // The functions capture only `this`; `self` above keeps the loader alive while the
            // routine waits. The flag is read anew on each call, so SetWaitNetworkReachable(false)
            // takes effect during the wait.
            co_yield WaitAllowInternet([this] { return allow_wait_connection_ && !isDone_; },
                                       [this] {
                                           return loadMode() == modeLoadForNextScene &&
                                                  SceneManagement::SceneLoaderBase::IsLoadingLevel();
                                       });
        } else if (NoNetwork()) {
            // Without permission to wait, a missing network ends the load at once and uses no
            // attempts.
            Log("Skip Load: " + url_ + " Not Reachable network");
            BreakLoad(nullptr);
            co_return;
        }
        Report("Started");
    }
    const std::string alternative = AlternativeURL();
    while (true) {
        // The loader may have been disposed during the pause before a retry.
        if (isDone_) co_return;
        // Once the switch to the alternative server is made, later tries stay with it.
        const std::string address = isUsingAlternativeServer && !alternative.empty() ? alternative : url_;
        load_operation =
            Packages::Download({.url = address, .version = bundle_hash_, .timeoutSeconds = kRequestSeconds});
        // Lies below any real progress, so the first frame counts as movement.
        float lastProgress = -1;
        std::optional<double> deadline;
        bool stalled = false;
        while (!load_operation.isDone() && !isDone_) {
            const float now = load_operation.progress();
            // The stall clock starts on the first frame that repeats a value and is dropped as
            // soon as the value changes. If 0.4 is first repeated at second 10, the try ends at 10
            // + kStallSeconds unless the progress moves before that.
            if (now == lastProgress) {
                if (!deadline) {
                    deadline = Engine::Time::realtimeSinceStartup() + kStallSeconds;
                } else if (Engine::Time::realtimeSinceStartup() >= *deadline) {
                    load_operation.Abort();
                    // Skips the evaluation of the response below, so the stall becomes a "Timeout"
                    // error that uses an attempt.
                    stalled = true;
                    break;
                }
            } else {
                deadline.reset();
                lastProgress = now;
            }
            // Keeps the first known size of an uncached download, which the message about an
            // incomplete one needs.
            if (!cached_version_ && content_length == 0 && load_operation.contentLength() > 0)
                content_length = load_operation.contentLength();
            UpdateNetworkPanel();
            co_yield nullptr;
        }
        HideNetworkPanel();
        std::string error;
        if (stalled) {
            error = "Timeout";
        } else {
            // The inner loop also ends when the loader is marked done, and then the operation is
            // aborted without telling the receivers.
            if (isDone_) {
                load_operation.Abort();
                co_return;
            }
            const long code = load_operation.responseCode();
            // A missing package is final: neither the alternative server nor the remaining
            // attempts are tried.
            if (code == 404) {
                if (allow_update_app_dialogue_ && UpdatePanelAllowed()) {
                    ServiceMessage::Hide();
                    Report("Not found " + address);
                    server_panel = WarningPanel::ShowUpdateApplication();
                    // The transition stays behind the panel; a disposal still ends the routine.
                    while (!isDone_) co_yield nullptr;
                    co_return;
                }
                BreakLoad(nullptr);
                co_return;
            }
            // All three conditions are needed. An error text with code 0 and no package is a
            // failed transfer; the same text with code 200 is not, and goes on to the checks of
            // progress and package.
            const bool transferFailed =
                !load_operation.error().empty() && !load_operation.package() && (code < 200 || code >= 300);
            if (transferFailed) {
                // The switch happens at most once per loader. The `continue` skips
                // IsBreakOnError() and the pause, so it costs no attempt.
                if (!alternative.empty() && !isUsingAlternativeServer) {
                    isUsingAlternativeServer = true;
                    KormoDebugExtensions::Error(
                        KormoDebug::AssetBundles,
                        "Change server from: " + KormoSettings::settings().global_bundle_storage_path +
                            " to: " + BundlesManager::settings().global_bundle_storage_alernativePath);
                    Report("Change server");
                    continue;
                }
                error = load_operation.error() + "|Code:" + std::to_string(code);
            } else {
                Log("Complete: " + address + " Cached: " + Flag(cached_version_));
                if (load_operation.progress() >= 1.f) {
                    if (Package package = load_operation.package()) {
                        if (!cached_version_) {
                            Report("Done");
                            // Reached only when the new version has arrived, so a failed transfer
                            // does not remove the older cached ones here.
                            Packages::ClearOtherCachedVersions(address, bundle_hash_);
                        }
                        BreakLoad(package);
                        co_return;
                    }
                    // A complete transfer without a usable package is treated as an error and uses
                    // an attempt.
                    error = "Bundle is Null|Code:" + std::to_string(code);
                } else {
                    Report("Not fully downloaded");
                    Log("Bundle was loaded not fully: " + address + ":" +
                        std::to_string(load_operation.downloadedBytes()) + "/" +
                        std::to_string(content_length));
                    Packages::ClearAllCachedVersions(Packages::NameFromUrl(address));
                    continue;
                }
            }
        }
        // Stalls, failed transfers and null packages meet here; an incomplete download and a
        // change of server have already gone back to the top of the loop.
        if (IsBreakOnError(error)) co_return;
        co_yield Engine::WaitForSeconds(Utility::EditorBridge::isEditor ? 0.5f : kRetryDelay);
    }
}

LoadManifestBundle::LoadManifestBundle(std::string url) : LoadAssetBundle(std::move(url)) {}

// Must run after construction, when a shared_ptr owns the loader, because shared_from_this()
// throws inside a constructor. Without this call ReadManifest() is not connected and the manifest
// callbacks get nothing.
void LoadManifestBundle::Init() {
    AllowUpdateApp(false);
    AllowRestartAfterError(0);
    // Weak, since the loader stores this callback itself and a strong pointer would keep it alive.
    const std::weak_ptr<LoadManifestBundle> weak =
        std::static_pointer_cast<LoadManifestBundle>(shared_from_this());
    // The base class's method is named explicitly because this class's own OnComplete() takes
    // manifest callbacks and hides it.
    LoadAssetBundle::OnComplete([weak](const Package& package) {
        if (auto self = weak.lock()) self->ReadManifest(package);
    });
}

std::string LoadManifestBundle::GetMainManifestURL() {
    std::string platform = PathInfo::GetPlatformFolderName(Engine::Platform::Current());
    // Cuts by length alone, so the platform's folder name has to end with postfix_bundles.
    platform.resize(platform.size() - PathInfo::postfix_bundles.size());
    const auto& bundles = BundlesManager::settings().bundles;
    // The manifest is looked for under the first configured package's prefix, or under the main
    // project folder when the list is empty.
    const std::string prefix =
        bundles.empty() ? std::string(PathInfo::main_project_folder) : bundles[0].path.prefix;
    return PathInfo(prefix, platform).Path(PathInfo::noLanguage);
}

std::shared_ptr<LoadManifestBundle> LoadManifestBundle::OnComplete(ManifestDone callback) {
    if (callback) manifestCallbacks.push_back(std::move(callback));
    return std::static_pointer_cast<LoadManifestBundle>(shared_from_this());
}

bool LoadManifestBundle::RemoveOnComplete(const ManifestDone& callback) {
    // Removes only the first equal entry, so a callback added twice stays registered once.
    const auto found = std::ranges::find(manifestCallbacks, callback);
    if (found == manifestCallbacks.end()) return false;
    manifestCallbacks.erase(found);
    return true;
}

// Calls the manifest callbacks in each case: with the parsed manifest, or with null when the
// package is missing, lacks the asset or cannot be parsed. They therefore have to accept null.
void LoadManifestBundle::ReadManifest(const Package& package) {
    ManifestObject manifest;
    if (package) {
        if (auto asset = package->LoadAsset(kManifestAsset, Packages::AssetType::Text)) {
            std::string error;
            manifest = Packages::Manifest::Parse(asset->bytes, error);
            if (!manifest)
                KormoDebugExtensions::Error(KormoDebug::AssetBundles,
                                            "The main manifest cannot be read: " + error);
        } else {
            KormoDebugExtensions::Error(KormoDebug::AssetBundles,
                                        "The main manifest package holds no " + std::string(kManifestAsset));
        }
        const Package loaded = package;
        // Unloading waits a frame so that receivers called after this one can still use the
        // package; the captured copy keeps it alive until then.
        NextFrameCall::Add(Engine::Action([loaded] { loaded->Unload(false); }));
    }
    // Taken out before the calls, so each callback runs for one result and may register again from
    // within.
    const auto callbacks = std::move(manifestCallbacks);
    manifestCallbacks.clear();
    for (const auto& callback : callbacks) {
        try {
            callback(manifest);
        } catch (const std::exception& e) {
            Utils::LogException(e, "LoadManifestBundle.OnComplete");
        }
    }
}

}  // namespace Kormo::AssetBundles
