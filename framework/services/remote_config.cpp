// Remote configuration behind remote_config.h.
#include "framework/services/remote_config.h"

#include <exception>
#include <map>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::Services {

namespace {

// A function-local static is built on the first call, so a registration made during static
// initialisation finds the map ready. The transparent std::less<> lets find take a string_view
// without building a string.
std::map<std::string, RemoteConfig::Factory, std::less<>>& Factories() {
    static std::map<std::string, RemoteConfig::Factory, std::less<>> factories;
    return factories;
}

}  // namespace

// Only the service is forgotten. The factories stay registered, so the next service() call can
// make a new one.
Engine::ModuleDef RemoteConfig::Module() {
    return {.name = "services.remote_config", .reset = [] { service_.reset(); }};
}

void RemoteConfig::RegisterServiceType(std::string name, Factory factory) {
    Factories()[std::move(name)] = std::move(factory);
}

// The platform is looked at only when no service exists yet; after that the choice stays until the
// module is reset, even if the platform changes.
std::shared_ptr<RemoteConfig::IService> RemoteConfig::service() {
    if (service_) return service_;
    if (Engine::Platform::IsMobile()) {
        try {
            const auto found = Factories().find(cloudServiceType);
            // Thrown to the catch just below, so a missing registration is logged and replaced
            // like a factory that fails.
            if (found == Factories().end())
                throw std::runtime_error("no type " + std::string(cloudServiceType));
            service_ = found->second();
        } catch (const std::exception& e) {
            Engine::Log::Exception(std::string("RemoteConfig: ") + e.what());
        }
    }
    // Also covers a factory that returned null without throwing, so callers can use the result
    // unchecked.
    if (!service_) service_ = std::make_shared<InvalidService>();
    return service_;
}

// Reads the field instead of calling service(), so asking makes no service; before the first use
// the answer is false on every platform.
bool RemoteConfig::IsUpdated() {
    return service_ && service_->isDone();
}

void RemoteConfig::Update(Callback callback) {
    const auto s = service();
    if (s->isDone()) {
        if (callback) callback();
    } else {
        s->AddOnUpdated(std::move(callback));
    }
}

void RemoteConfig::UpdateWhileSceneLoading() {
    const auto s = service();
    if (!s->isDone()) SceneManagement::SceneLoaderBase::AddLoadable(s);
}

// The service is fetched inside the try, and the bare throw keeps the original type, so callers
// can still catch KeyNotFound. The default stands in only for an exception: a dictionary read from
// empty text is a normal empty result and is returned as it is.
template <class T, class Read>
T RemoteConfig::Get(std::string_view key, T defaultValue, bool throwOnNotFound, Read read) {
    try {
        return read(*service(), key);
    } catch (const std::exception&) {
        if (throwOnNotFound) throw;
        return defaultValue;
    }
}

std::string RemoteConfig::GetString(std::string_view key, std::string defaultValue, bool throwOnNotFound) {
    return Get(key, std::move(defaultValue), throwOnNotFound,
               [](IService& s, std::string_view k) { return s.GetString(k); });
}

int RemoteConfig::GetInt(std::string_view key, int defaultValue, bool throwOnNotFound) {
    return Get(key, defaultValue, throwOnNotFound,
               [](IService& s, std::string_view k) { return s.GetInt(k); });
}

bool RemoteConfig::GetBool(std::string_view key, bool defaultValue, bool throwOnNotFound) {
    return Get(key, defaultValue, throwOnNotFound,
               [](IService& s, std::string_view k) { return s.GetBool(k); });
}

RemoteConfig::Dictionary RemoteConfig::GetDictionary(std::string_view key, Dictionary defaultValue,
                                                     bool throwOnNotFound) {
    return Get(key, std::move(defaultValue), throwOnNotFound,
               [](IService& s, std::string_view k) { return s.GetDictionary(k); });
}

}  // namespace Kormo::Services
