// The cloud package's configuration service behind config_service.h.
#include "framework/services/config_service.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/next_frame_call.h"

namespace Kormo::CloudServices {

using Services::KeyNotFound;
using Services::RemoteConfig;

namespace {

// Waits, frame by frame, until the service is done.
class WaitUntilDone final : public Engine::IEnumerator {
public:
    // Holding a shared pointer keeps the service alive for as long as a routine still steps this
    // enumerator.
    explicit WaitUntilDone(std::shared_ptr<const ConfigService> service) : service_(std::move(service)) {}
    // True means "keep waiting", so a service that is already done ends the routine on its first
    // step.
    bool MoveNext() override { return !service_->isDone(); }
    Engine::YieldInstruction Current() const override { return nullptr; }

private:
    std::shared_ptr<const ConfigService> service_;
};

}  // namespace

ConfigService::ConfigService(Engine::RemoteConfigClient& remote) : remote_(remote) {}

// Runs two client calls in a chain: activation first, and the fetch from inside its completion.
// The object must already be owned by a shared_ptr, as Register arranges; otherwise weak_from_this
// gives an empty pointer, both completions return early and isDone never turns true.
void ConfigService::Start() {
    const std::weak_ptr<ConfigService> weak = weak_from_this();
    // The results of both calls are ignored, so a failed activation still leads to the fetch and a
    // failed fetch still reaches Finish. A transition waiting for isDone would otherwise never go
    // on.
    remote_.ActivateAsync([weak](bool) {
        const auto self = weak.lock();
        if (!self) return;
        self->remote_.FetchAndActivateAsync([weak](bool) {
            if (const auto done = weak.lock()) done->Finish();
        });
    });
}

// On the client's thread: only the done flag and the queued listeners cross to the main one.
void ConfigService::Finish() {
    std::vector<RemoteConfig::Callback> listeners;
    {
        // The flag and the swap change under the mutex that AddOnUpdated also takes, so a listener
        // is either in the swapped list or finds the flag set, and none falls between.
        std::lock_guard lock(mutex_);
        isDone_ = true;
        listeners.swap(onUpdated_);
    }
    for (auto& listener : listeners)
        if (listener) NextFrameCall::Add([listener = std::move(listener)] { listener(); });
}

std::unique_ptr<Engine::IEnumerator> ConfigService::GetEnumerator() {
    return std::make_unique<WaitUntilDone>(shared_from_this());
}

void ConfigService::AddOnUpdated(RemoteConfig::Callback callback) {
    std::lock_guard lock(mutex_);
    // Done between the caller's check and this call: the listener still runs, next frame.
    if (isDone_) {
        NextFrameCall::Add([callback = std::move(callback)] {
            if (callback) callback();
        });
        return;
    }
    onUpdated_.push_back(std::move(callback));
}

// Drops only listeners still waiting here; those that Finish has moved to the next-frame queue
// still run.
void ConfigService::RemoveOnUpdated() {
    std::lock_guard lock(mutex_);
    onUpdated_.clear();
}

Engine::RemoteConfigValue ConfigService::Value(std::string_view key) const {
    std::optional<Engine::RemoteConfigValue> value = remote_.GetValue(key);
    if (!value) throw KeyNotFound(key);
    return *value;
}

std::string ConfigService::GetString(std::string_view key) {
    return Value(key).text;
}

bool ConfigService::GetBool(std::string_view key) {
    return Value(key).AsBool();
}

// Reads 64 bits first so that a large number is rejected instead of cut: 5000000000 is above
// 2147483647 and raises out_of_range.
int ConfigService::GetInt(std::string_view key) {
    const std::optional<std::int64_t> wide = Value(key).AsInt64();
    if (!wide) throw std::invalid_argument("not an integer: " + std::string(key));
    if (*wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        throw std::out_of_range("outside 32 bits: " + std::string(key));
    return static_cast<int>(*wide);
}

RemoteConfig::Dictionary ConfigService::GetDictionary(std::string_view key) {
    const std::string text = Value(key).text;
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    RemoteConfig::Dictionary out;
    if (text.empty() || parsed.is_discarded()) return out;
    if (!parsed.is_object()) throw std::invalid_argument("not an object: " + std::string(key));
    for (const auto& [name, value] : parsed.items()) {
        // Integers are tested first because is_number is true for them too: 3 is kept as int64,
        // 0.5 as double. Null, arrays and nested objects end in the last branch as their JSON
        // text.
        if (value.is_number_integer())
            out[name] = value.get<std::int64_t>();
        else if (value.is_number())
            out[name] = value.get<double>();
        else if (value.is_boolean())
            out[name] = value.get<bool>();
        else if (value.is_string())
            out[name] = value.get<std::string>();
        else
            out[name] = value.dump();
    }
    return out;
}

void ConfigService::Register() {
    RemoteConfig::RegisterServiceType(std::string(RemoteConfig::cloudServiceType), [] {
        auto service = std::make_shared<ConfigService>();
        service->Start();
        return std::static_pointer_cast<RemoteConfig::IService>(service);
    });
}

}  // namespace Kormo::CloudServices
