// The loader of one content package: from the shipped files, or from an https address
// through the platform's package cache, with the network wait, retries, a stall timeout, the
// alternative server and the update-the-app panel for a package the server no longer has.
// Its manifest form hands out the main manifest instead of the package. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/platform/content_packages.h"
#include "framework/scenes/loadable.h"
#include "framework/ui/warning_panel.h"

namespace Kormo::AssetBundles {

using Package = std::shared_ptr<Engine::ContentPackages::Package>;
using ManifestObject = std::shared_ptr<const Engine::ContentPackages::Manifest>;
using Hash128 = Engine::ContentPackages::Hash128;

class LoadAssetBundle : public LoadableObject {
public:
    using LoadDone = std::function<void(const Package&)>;

    static constexpr std::string_view analyticsTable = "asset_bundle";
    // Seconds without progress after which a download is given up as "Timeout".
    static constexpr double kStallSeconds = 35;
    // Seconds a request may take in all.
    static constexpr double kRequestSeconds = 30;
    // Seconds between a failure and the next attempt.
    static constexpr float kRetryDelay = 3;

    // `bundle_url` is the identifier: an https address or a file of the shipped files.
    explicit LoadAssetBundle(std::string bundle_url);

    std::shared_ptr<LoadAssetBundle> OnComplete(LoadDone callback);
    // The hash becomes the global assets version as a version number.
    std::shared_ptr<LoadAssetBundle> SetGlobalVersion();
    std::shared_ptr<LoadAssetBundle> SetVersion(std::uint32_t version);
    std::shared_ptr<LoadAssetBundle> SetHash(Hash128 hash);
    std::shared_ptr<LoadAssetBundle> SetWaitNetworkReachable(bool wait);
    std::shared_ptr<LoadAssetBundle> AllowUpdateApp(bool allow);
    // 3 attempts or none.
    std::shared_ptr<LoadAssetBundle> AllowRestartAfterError(bool allow);
    std::shared_ptr<LoadAssetBundle> AllowRestartAfterError(int attempts);
    // Drops every cached version of the package named by the identifier's last segment.
    std::shared_ptr<LoadAssetBundle> ClearAllCachedVersions();
    // Replaces the identifier; both clear the done and prepared flags.
    std::shared_ptr<LoadAssetBundle> SetURL(std::string url);
    std::shared_ptr<LoadAssetBundle> Reset();

    std::string identifier() const override { return url_; }
    // 1 when done, else the running operation's progress, else 0.
    float progress() const override;
    // The cache holds this identifier with this hash.
    bool IsCached() const;
    // The loadable's disposal (the running download is aborted); then OnLoadDone is dropped.
    void Dispose() override;

    // The package's name: the identifier's last path segment.
    std::string name() const { return Engine::ContentPackages::NameFromUrl(url_); }
    const Hash128& bundle_hash() const { return bundle_hash_; }
    int allowed_attempts() const { return allowed_attempts_; }
    int attempts_left() const { return attempts_left_; }
    const std::string& last_error() const { return last_error_; }
    bool cached_version() const { return cached_version_; }
    bool allow_wait_connection() const { return allow_wait_connection_; }
    bool allow_update_app_dialogue() const { return allow_update_app_dialogue_; }
    // The identifier with the storage path replaced by the alternative path; "" without one.
    std::string AlternativeURL() const;

    // Once set, every later download of the run uses the alternative server.
    static inline bool isUsingAlternativeServer = false;

protected:
    Engine::Routine GetInstruction() override;
    // Hands the result to OnLoadDone after hiding the service message and the network panel.
    void BreakLoad(const Package& result);

    std::vector<LoadDone> OnLoadDone;

private:
    // Logs and counts a failure; true when the attempts are used up (the load then ended).
    bool IsBreakOnError(std::string message);
    void UpdateNetworkPanel();
    void HideNetworkPanel();
    std::shared_ptr<LoadAssetBundle> Self() {
        return std::static_pointer_cast<LoadAssetBundle>(shared_from_this());
    }

    std::string url_;
    Hash128 bundle_hash_;
    bool allow_wait_connection_ = true;
    bool allow_update_app_dialogue_ = true;
    int allowed_attempts_ = 3;
    int attempts_left_ = 3;
    std::string last_error_;
    bool cached_version_ = false;
    Engine::ContentPackages::DownloadRequest load_operation;
    std::shared_ptr<Engine::ContentPackages::FileOperation> file_operation;
    Engine::Handle<WarningPanel> network_panel;
    Engine::Handle<WarningPanel> server_panel;
};

// The loader of the main manifest: no update dialog, no restart; its own completion reads
// the asset "AssetBundleManifest" and hands it to the manifest callbacks.
class LoadManifestBundle : public LoadAssetBundle {
public:
    // Comparable, so that a receiver can withdraw its callback before the manifest comes.
    using ManifestDone = Engine::Delegate<void(const ManifestObject&)>;
    static constexpr std::string_view kManifestAsset = "AssetBundleManifest";

    explicit LoadManifestBundle(std::string url);
    // Hooks its own completion up; call once after std::make_shared.
    void Init();

    // The address of the main manifest package: the language package's root with the
    // platform's name ("Android", "iOS", "StandaloneOSX", "StandaloneWindows") as its file.
    static std::string GetMainManifestURL();

    std::shared_ptr<LoadManifestBundle> OnComplete(ManifestDone callback);
    // Withdraws a manifest callback (an equal delegate); true when it was waiting.
    bool RemoveOnComplete(const ManifestDone& callback);
    std::size_t callbackCount() const { return manifestCallbacks.size(); }

private:
    void ReadManifest(const Package& package);

    std::vector<ManifestDone> manifestCallbacks;
};

}  // namespace Kormo::AssetBundles
