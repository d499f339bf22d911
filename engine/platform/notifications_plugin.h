// The desktop stand-in of the Android notification plug-in
// ("com.rodididaduda.notification.Notification"), registered on the Java bridge. Nothing is
// shown on this platform: the stand-in keeps what a device would schedule (the requests by
// identifier, as the JSON they came in), the channel it would create, and every call it got,
// so that tests and the developer menu can see them. Its static methods, as the plug-in has
// them: "initNotification" (String request), "cancelNotificationById" (int),
// "cancelAllNotification", "cancelObsoleteNotifications", "restoreNotifications",
// "getAllSavedNotificationsString" (String) and "getLastIntentContent" (String).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/java_bridge.h"

namespace Engine {

class NotificationPluginStandIn : public JavaClassStandIn {
public:
    static constexpr std::string_view ClassName = "com.rodididaduda.notification.Notification";
    // The channel a device creates with the first request.
    static constexpr std::string_view ChannelId = "kormo_notifications";

    struct Call {
        std::string method;
        std::vector<JavaValue> args;
    };
    // One scheduled request: the fields the stand-in reads, and the request as it came.
    struct Scheduled {
        std::int32_t id = 0;
        std::int64_t targetTime = 0;  // milliseconds since 1970-01-01 UTC
        std::int64_t repeatRate = 0;  // milliseconds; 0 once
        std::string request;
    };

    // A request that is not a JSON object with a whole "id" and "targetTime" fails as the
    // plug-in's JSON reader does (JavaException "org.json.JSONException: ...").
    JavaValue CallStatic(std::string_view method, const std::vector<JavaValue>& args) override;

    const std::vector<Call>& Calls() const { return calls_; }
    const std::map<std::int32_t, Scheduled>& ScheduledRequests() const { return scheduled_; }
    bool ChannelCreated() const { return channelCreated_; }
    int Restores() const { return restores_; }
    // What the last notification that opened the app carried (a test sets it).
    void SetLastIntentContent(std::string content) { lastIntent_ = std::move(content); }
    // The clock "obsolete" is judged by: milliseconds since 1970 UTC (the system clock by
    // default).
    void SetNowForTests(std::function<std::int64_t()> now) { now_ = std::move(now); }

    // Registers a fresh stand-in on the bridge when none is registered; returns the
    // registered one (null when a test registered another class under that name).
    static std::shared_ptr<NotificationPluginStandIn> EnsureRegistered();
    static std::shared_ptr<NotificationPluginStandIn> Registered();

private:
    void Schedule(const std::string& request);
    std::string AllSaved() const;
    std::int64_t Now() const;

    std::vector<Call> calls_;
    std::map<std::int32_t, Scheduled> scheduled_;
    bool channelCreated_ = false;
    int restores_ = 0;
    std::string lastIntent_;
    std::function<std::int64_t()> now_;
};

}  // namespace Engine
