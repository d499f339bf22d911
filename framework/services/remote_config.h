// Remote configuration: typed reads with defaults and an "updated" notification over a
// configuration service. On mobile platforms the service is the cloud package's, made by its
// type name (the framework holds no reference to that package); elsewhere, or when it cannot
// be made, an always-ready service without values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/runtime.h"
#include "framework/scenes/loadable.h"

namespace Kormo::Services {

// A key the service has no value for.
class KeyNotFound : public std::out_of_range {
public:
    explicit KeyNotFound(std::string_view key) : std::out_of_range("key not found: " + std::string(key)) {}
};

class RemoteConfig {
public:
    using Value = std::variant<std::int64_t, double, bool, std::string>;
    using Dictionary = std::map<std::string, Value>;
    using Callback = std::function<void()>;

    // The configuration service; also a loadable, so a transition can wait for it.
    class IService : public ILoadable {
    public:
        virtual void AddOnUpdated(Callback callback) = 0;
        virtual void RemoveOnUpdated() = 0;
        // Each raises KeyNotFound for a key without value.
        virtual std::string GetString(std::string_view key) = 0;
        virtual int GetInt(std::string_view key) = 0;
        virtual bool GetBool(std::string_view key) = 0;
        virtual Dictionary GetDictionary(std::string_view key) = 0;
    };

    // Always done, without values.
    class InvalidService final : public IService {
    public:
        std::string identifier() const override { return "RemoteConfig update"; }
        bool isDone() const override { return true; }
        float progress() const override { return 1; }
        std::string GetProgressBytesString() const override { return {}; }
        std::unique_ptr<Engine::IEnumerator> GetEnumerator() override { return nullptr; }
        void Dispose() override {}
        void AddOnUpdated(Callback) override {}
        void RemoveOnUpdated() override {}
        std::string GetString(std::string_view key) override { throw KeyNotFound(key); }
        int GetInt(std::string_view key) override { throw KeyNotFound(key); }
        bool GetBool(std::string_view key) override { throw KeyNotFound(key); }
        Dictionary GetDictionary(std::string_view key) override { throw KeyNotFound(key); }
    };

    // Its entry in the framework's module table: a reset forgets the service.
    static Engine::ModuleDef Module();

    // The service, made on first use.
    static std::shared_ptr<IService> service();
    static bool IsUpdated();
    // Calls `callback` at once when the service is done, else when it is.
    static void Update(Callback callback);
    // The next transition waits for the configuration.
    static void UpdateWhileSceneLoading();

    // The service's value, or `defaultValue` on any error (raised again with throwOnNotFound).
    static std::string GetString(std::string_view key, std::string defaultValue,
                                 bool throwOnNotFound = false);
    static int GetInt(std::string_view key, int defaultValue, bool throwOnNotFound = false);
    static bool GetBool(std::string_view key, bool defaultValue, bool throwOnNotFound = false);
    static Dictionary GetDictionary(std::string_view key, Dictionary defaultValue,
                                    bool throwOnNotFound = false);

    // Services made by type name (the cloud package registers its own).
    using Factory = std::function<std::shared_ptr<IService>()>;
    static void RegisterServiceType(std::string name, Factory factory);
    // The type name of the mobile service.
    static constexpr std::string_view cloudServiceType = "Kormo.CloudServices.ConfigService";

private:
    template <class T, class Read>
    static T Get(std::string_view key, T defaultValue, bool throwOnNotFound, Read read);
    static inline std::shared_ptr<IService> service_;
};

}  // namespace Kormo::Services
