// Stand-ins for the device's cloud clients: remote configuration, the engine's remote
// settings, and the analytics service. This build talks to no server: the remote
// configuration has only the values a test or tool hands it, the analytics service sends
// nothing anywhere (a recorder may watch it), and the remote settings hold what is set.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/delegate.h"

namespace Engine {

// One configuration value as the client answers it.
struct RemoteConfigValue {
    std::string text;
    // "true"/"1" (any case) read as true, everything else as false.
    bool AsBool() const;
    // The text as a whole 64-bit integer; nullopt when it is not one.
    std::optional<std::int64_t> AsInt64() const;
};

// The remote-configuration client: values are fetched into a pending set and become
// readable when activated. Completions run on a worker thread, as the real client's do.
class RemoteConfigClient {
public:
    using Completion = std::function<void(bool succeeded)>;

    static RemoteConfigClient& DefaultInstance();
    ~RemoteConfigClient();

    // What the server would send to the next fetch; without it a fetch fails (no network).
    void SetServerValues(std::map<std::string, std::string> values);
    // Activates the values an earlier fetch brought (none in a fresh run).
    void ActivateAsync(Completion done);
    // Fetches the server's values and activates them.
    void FetchAndActivateAsync(Completion done);
    // The active value of `key`; nullopt when it has none.
    std::optional<RemoteConfigValue> GetValue(std::string_view key) const;

    // While held, requests wait before they run, as over a slow network (tests).
    void HoldResponses(bool held);
    // Waits for running completions and forgets every value (tests, engine reset).
    void Reset();

private:
    void Run(std::function<bool()> work, Completion done);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::optional<std::map<std::string, std::string>> server_;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string, std::less<>> active_;
    std::vector<std::thread> workers_;
};

// The engine's remote settings: integers by key, with an update notification.
class RemoteSettings {
public:
    static int GetInt(std::string_view key, int defaultValue);
    // Replaces the values and raises Updated.
    static void Set(std::map<std::string, int> values);
    static Event<void()>& Updated();
    static void Reset();
};

// The analytics service's events: a name and parameters of integer, double or text value.
class AnalyticsService {
public:
    using Value = std::variant<std::int64_t, double, std::string>;
    struct Parameter {
        std::string name;
        Value value;
        friend bool operator==(const Parameter&, const Parameter&) = default;
    };
    using Recorder = std::function<void(const std::string& name, const std::vector<Parameter>& parameters)>;

    // The screen-view event and its two parameters.
    static constexpr std::string_view ScreenViewEvent = "screen_view";
    static constexpr std::string_view ScreenClassParameter = "screen_class";
    static constexpr std::string_view ScreenNameParameter = "screen_name";

    static void LogEvent(std::string_view name, const std::vector<Parameter>& parameters = {});
    // Sees every event (tests); an empty recorder stops watching.
    static void SetRecorder(Recorder recorder);
};

}  // namespace Engine
