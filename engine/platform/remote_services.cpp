// The cloud-client stand-ins behind remote_services.h.
#include "engine/platform/remote_services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace Engine {

// Plays the part of three cloud clients inside the process. Each remote-configuration request gets
// its own worker thread, which waits while responses are held, moves values from the server set
// through the fetched set to the active set under the mutex, and then calls the completion with no
// lock held. Reset joins those threads and clears the values. Remote settings and the analytics
// recorder live in function-local statics without a lock.
bool RemoteConfigValue::AsBool() const {
    std::string lower = text;
    // Taking each character as unsigned keeps tolower defined for bytes above 0x7f.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "true" || lower == "1";
}

std::optional<std::int64_t> RemoteConfigValue::AsInt64() const {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "42x" fails the end check; "+42",
    // " 42" and values beyond 64 bits fail too.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

RemoteConfigClient& RemoteConfigClient::DefaultInstance() {
    static RemoteConfigClient client;
    return client;
}

RemoteConfigClient::~RemoteConfigClient() {
    Reset();
}

void RemoteConfigClient::SetServerValues(std::map<std::string, std::string> values) {
    std::lock_guard lock(mutex_);
    server_ = std::move(values);
}

void RemoteConfigClient::Run(std::function<bool()> work, Completion done) {
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, work = std::move(work), done = std::move(done)] {
        {
            // The wait has its own block so that the mutex is free again before work, which locks
            // it, and before the completion, which may start another request.
            std::unique_lock hold(mutex_);
            released_.wait(hold, [this] { return !held_; });
        }
        const bool ok = work();
        if (done) done(ok);
    });
}

void RemoteConfigClient::ActivateAsync(Completion done) {
    Run(
        [this] {
            std::lock_guard lock(mutex_);
            // With nothing fetched the active values stay as they were and the completion hears
            // false.
            if (fetched_.empty()) return false;
            // The active map has a different comparator type, which allows lookup by string_view
            // but rules out plain assignment.
            active_.clear();
            active_.insert(fetched_.begin(), fetched_.end());
            return true;
        },
        std::move(done));
}

void RemoteConfigClient::FetchAndActivateAsync(Completion done) {
    Run(
        [this] {
            std::lock_guard lock(mutex_);
            if (!server_) return false;
            fetched_ = *server_;
            active_.clear();
            active_.insert(fetched_.begin(), fetched_.end());
            return true;
        },
        std::move(done));
}

std::optional<RemoteConfigValue> RemoteConfigClient::GetValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = active_.find(key);
    if (found == active_.end()) return std::nullopt;
    return RemoteConfigValue{found->second};
}

void RemoteConfigClient::HoldResponses(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    released_.notify_all();
}

void RemoteConfigClient::Reset() {
    // Held workers must be let go first, or the joins below would never return.
    HoldResponses(false);
    // A completion may start the next step on a new worker: wait until none is left.
    for (;;) {
        std::vector<std::thread> running;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock but joined without it, since workers need the mutex to
            // finish. A worker cannot join itself, so Reset must not be called from a completion.
            running.swap(workers_);
        }
        if (running.empty()) break;
        for (std::thread& worker : running)
            if (worker.joinable()) worker.join();
    }
    std::lock_guard lock(mutex_);
    server_.reset();
    fetched_.clear();
    active_.clear();
}

namespace {

struct SettingsState {
    std::map<std::string, int, std::less<>> values;
    Event<void()> updated;
};

SettingsState& Settings() {
    static SettingsState state;
    return state;
}

AnalyticsService::Recorder& TheRecorder() {
    static AnalyticsService::Recorder recorder;
    return recorder;
}

}  // namespace

int RemoteSettings::GetInt(std::string_view key, int defaultValue) {
    const auto& values = Settings().values;
    const auto found = values.find(key);
    return found == values.end() ? defaultValue : found->second;
}

void RemoteSettings::Set(std::map<std::string, int> values) {
    Settings().values.clear();
    Settings().values.insert(values.begin(), values.end());
    // Raised after the replacement, so listeners read the new values.
    Settings().updated.Invoke();
}

Event<void()>& RemoteSettings::Updated() {
    return Settings().updated;
}

void RemoteSettings::Reset() {
    Settings().values.clear();
    Settings().updated.Clear();
}

void AnalyticsService::LogEvent(std::string_view name, const std::vector<Parameter>& parameters) {
    // An empty recorder tests false, and the event is dropped.
    if (const Recorder& recorder = TheRecorder()) recorder(std::string(name), parameters);
}

void AnalyticsService::SetRecorder(Recorder recorder) {
    TheRecorder() = std::move(recorder);
}

}  // namespace Engine
