// The notification plug-in stand-in behind notifications_plugin.h.
#include "engine/platform/notifications_plugin.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

// True for exactly count arguments whose first one, if there is one, holds T. Later arguments are
// not checked, which is enough for the one-argument methods here.
template <class T>
bool Holds(const std::vector<JavaValue>& args, std::size_t count) {
    return args.size() == count && (count == 0 || std::holds_alternative<T>(args[0]));
}

// Marked noreturn so that CallStatic can end with this call and needs no return value after it.
[[noreturn]] void NoSuchMethod(std::string_view method) {
    throw JavaException("java.lang.NoSuchMethodError: " + std::string(NotificationPluginStandIn::ClassName) +
                        "." + std::string(method));
}

}  // namespace

JavaValue NotificationPluginStandIn::CallStatic(std::string_view method, const std::vector<JavaValue>& args) {
    // Java resolves an overload by its argument types: a wrong signature is a missing method.
    const bool none = args.empty();
    if (method == "initNotification" && Holds<std::string>(args, 1)) {
        // Recorded before the request is read, so a malformed one still appears in Calls()
        // although Schedule then throws.
        calls_.push_back({std::string(method), args});
        Schedule(std::get<std::string>(args[0]));
        return {};
    }
    if (method == "cancelNotificationById" && Holds<std::int32_t>(args, 1)) {
        calls_.push_back({std::string(method), args});
        // An identifier that is not scheduled is ignored.
        scheduled_.erase(std::get<std::int32_t>(args[0]));
        return {};
    }
    if (method == "cancelAllNotification" && none) {
        calls_.push_back({std::string(method), args});
        // Drops the requests only; the call list, the channel flag and the restore count stay.
        scheduled_.clear();
        return {};
    }
    if (method == "cancelObsoleteNotifications" && none) {
        calls_.push_back({std::string(method), args});
        // A one-time notification whose moment has passed will never show.
        const std::int64_t now = Now();
        // The comparison is strict: at now = 1000, a one-time request for 999 goes and one for
        // 1000 stays. A repeating request stays however old its targetTime is.
        std::erase_if(scheduled_,
                      [now](const auto& s) { return s.second.repeatRate == 0 && s.second.targetTime < now; });
        return {};
    }
    if (method == "restoreNotifications" && none) {
        calls_.push_back({std::string(method), args});
        // Restoring is merely counted; the scheduled requests are left as they are.
        ++restores_;
        return {};
    }
    if (method == "getAllSavedNotificationsString" && none) {
        calls_.push_back({std::string(method), args});
        return AllSaved();
    }
    if (method == "getLastIntentContent" && none) {
        calls_.push_back({std::string(method), args});
        // The content is not cleared by reading, so repeated calls return the same text until a
        // new one is set.
        return lastIntent_;
    }
    NoSuchMethod(method);
}

void NotificationPluginStandIn::Schedule(const std::string& request) {
    // With exceptions switched off, unreadable text gives a discarded value, which is no object
    // and so fails the same check as a wrong shape. Each contains test must precede its lookup,
    // because indexing a const object by a missing key is undefined.
    const auto json = nlohmann::json::parse(request, nullptr, false);
    if (!json.is_object() || !json.contains("id") || !json["id"].is_number_integer() ||
        !json.contains("targetTime") || !json["targetTime"].is_number_integer())
        throw JavaException("org.json.JSONException: the request is no notification: " +
                            request.substr(0, 80));
    Scheduled s;
    s.id = json["id"].get<std::int32_t>();
    s.targetTime = json["targetTime"].get<std::int64_t>();
    // A missing or non-integer repeatRate is accepted and leaves 0, a one-time notification.
    if (json.contains("repeatRate") && json["repeatRate"].is_number_integer())
        s.repeatRate = json["repeatRate"].get<std::int64_t>();
    s.request = request;
    // Set only once the request has passed the checks, and not cleared by cancelling.
    channelCreated_ = true;
    // A new request with a known identifier replaces the earlier one, as on a device.
    scheduled_[s.id] = std::move(s);
}

std::string NotificationPluginStandIn::AllSaved() const {
    nlohmann::json list = nlohmann::json::array();
    // Each stored text is parsed again so that it joins the array as an object, not as a quoted
    // string, with the fields Schedule does not read included. The map orders by identifier:
    // requests 7 then 3 come out as 3, 7. With nothing scheduled the result is "[]".
    for (const auto& [id, s] : scheduled_) list.push_back(nlohmann::json::parse(s.request, nullptr, false));
    return list.dump();
}

std::int64_t NotificationPluginStandIn::Now() const {
    // A clock set by a test takes precedence over the system clock.
    if (now_) return now_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<NotificationPluginStandIn> NotificationPluginStandIn::Registered() {
    // The cast gives null both for an empty registration and for a class of another type.
    return std::dynamic_pointer_cast<NotificationPluginStandIn>(JavaBridge::Find(ClassName));
}

std::shared_ptr<NotificationPluginStandIn> NotificationPluginStandIn::EnsureRegistered() {
    if (!JavaBridge::Find(ClassName))
        JavaBridge::Register(ClassName, std::make_shared<NotificationPluginStandIn>());
    return Registered();
}

}  // namespace Engine
