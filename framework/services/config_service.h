// The cloud package's configuration service, over the device's remote-configuration client:
// activates the values of an earlier run, then fetches and activates the current ones, and
// hands its listeners to the main thread when done. Registered by type name.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/platform/remote_services.h"
#include "framework/services/remote_config.h"

namespace Kormo::CloudServices {

class ConfigService final : public Services::RemoteConfig::IService,
                            public std::enable_shared_from_this<ConfigService> {
public:
    explicit ConfigService(
        Engine::RemoteConfigClient& remote = Engine::RemoteConfigClient::DefaultInstance());
    // Starts the activation; the completions may arrive on another thread.
    void Start();

    std::string identifier() const override { return "Remote Config update"; }
    bool isDone() const override { return isDone_; }
    float progress() const override { return isDone_ ? 1.f : 0.f; }
    std::string GetProgressBytesString() const override { return {}; }
    std::unique_ptr<Engine::IEnumerator> GetEnumerator() override;
    void Dispose() override {}

    void AddOnUpdated(Services::RemoteConfig::Callback callback) override;
    void RemoveOnUpdated() override;
    std::string GetString(std::string_view key) override;
    int GetInt(std::string_view key) override;
    bool GetBool(std::string_view key) override;
    Services::RemoteConfig::Dictionary GetDictionary(std::string_view key) override;

    // Registers the type name for RemoteConfig's lookup.
    static void Register();

private:
    void Finish();
    Engine::RemoteConfigValue Value(std::string_view key) const;

    Engine::RemoteConfigClient& remote_;
    std::atomic<bool> isDone_ = false;
    std::mutex mutex_;
    std::vector<Services::RemoteConfig::Callback> onUpdated_;
};

}  // namespace Kormo::CloudServices
