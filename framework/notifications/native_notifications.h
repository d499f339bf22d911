// Local notifications: a request (Builder, whose JSON form is what the Android notification
// plug-in receives), the back-end that hands requests to the plug-in on Android and does
// nothing elsewhere, and the developer menu's two contributions. On Android the back-end goes
// silent for the rest of the run after its first failure (a missing plug-in or a call that
// throws), logged once. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/java_bridge.h"

namespace Engine {
class RectTransform;
}

namespace Kormo {

// Days as the request's day-of-week moments count them.
enum class DayOfWeek {
    Sunday = 0,
    Monday = 1,
    Tuesday = 2,
    Wednesday = 3,
    Thursday = 4,
    Friday = 5,
    Saturday = 6
};

class INativeNotification;

class NativeNotifications {
public:
    static constexpr std::string_view defaultBackgroundName = "kormo_style_1";
    static constexpr std::string_view defaultSmallIconName = "ic_notify_small_gamepad";
    static constexpr std::string_view defaultStyleName = "kormo_notification_default";
    // The identifiers given to a request without one: 50 to 1499.
    static constexpr int kMinRandomId = 50;
    static constexpr int kMaxRandomId = 1499;

    // The request. Every setter returns the builder.
    class Builder {
    public:
        // The defaults (no identifier yet: -1).
        Builder() = default;
        [[deprecated("give the identifier: Builder(id, title, message)")]] Builder(std::string title,
                                                                                   std::string message);
        Builder(int id, std::string title, std::string message, bool custom = false);

        // targetTime = now (UTC milliseconds since 1970) + delay.
        Builder& DelayMillis(std::int64_t delay);
        Builder& DelaySeconds(std::int64_t delay) { return DelayMillis(delay * 1000); }
        // targetTime = that moment in UTC milliseconds since 1970.
        Builder& TargetTime(std::chrono::system_clock::time_point moment);
        // The next `day` (today when it is that day, even when the moment has passed) at
        // 00:01 local time plus hours and minutes.
        Builder& TargetTime(DayOfWeek day, int hours, int minutes);
        Builder& RepeatMillis(std::int64_t rate);
        Builder& RepeatSeconds(std::int64_t rate) { return RepeatMillis(rate * 1000); }
        Builder& RepeatDays(int days) { return RepeatMillis(static_cast<std::int64_t>(days) * 86'400'000); }
        Builder& OpenIntent(std::string info);
        Builder& Sound(bool on);
        Builder& VisibleIcon(bool on);
        Builder& OpenUrl(std::string address);
        Builder& Background(std::string name);
        Builder& SmallIcon(std::string name);
        Builder& StyleType(std::string name);
        [[deprecated("give the style's name")]] Builder& StyleType(int) { return *this; }
        Builder& Title(std::string text);
        Builder& Message(std::string text);

        // Schedules the request: refused (logged) without a target time; an unset
        // identifier gets a random one first. False when refused.
        bool Build();

        // The plug-in's request: the fields below under their keys, in this order.
        std::string ToJson() const;

        std::int32_t id = -1;
        std::string title;
        std::string message;
        std::int64_t targetTime = 0;  // milliseconds since 1970-01-01 UTC; 0 = not set
        std::int64_t repeatRate = 0;  // milliseconds; 0 = once
        std::string intentInfo;
        int sound = 1;
        int visibleIcon = 1;
        std::string url;
        std::string backgroundName{defaultBackgroundName};
        std::string smallIconName{defaultSmallIconName};
        std::string styleName{defaultStyleName};
        bool isCustomNotification = false;
    };

    // Its entry in the framework's module table: Runtime::Reset drops the back-end and the
    // test clock.
    static Engine::ModuleDef Module();

    // The back-end, made on first use: the Android one on Android, the silent one elsewhere.
    static INativeNotification& instance();

    static void CancelById(int id);
    static void CancelAllNotifications();
    static void RestorePausedNotifications();
    // None when the back-end has no answer.
    static std::optional<std::string> GetLaunchIntent();
    static std::optional<std::string> GetAllNotifications();
    static void CancelObsoleteNotifications();
    // A request with title and message `delay` milliseconds from now; `vibrate` is not used.
    [[deprecated("use Builder")]] static void Notify(std::string title, std::string message,
                                                     std::int64_t delay, std::int64_t repeat = 0,
                                                     std::string intent = "", bool sound = true,
                                                     bool vibrate = true, std::string url = "",
                                                     std::string background = "");

    // The developer menu's contributions: the back-end's saved requests as a line of the
    // build information, and a "Test Push" button (a custom request 10 s from now, then the
    // application quits so that the notification can be seen).
    static void AddActiveNotificationInfoToHiddenMenu(std::string& text);
    static void AddTestButtonToHiddenMenu(Engine::RectTransform* parent);
    static constexpr int kTestPushId = 10020;
    static constexpr std::int64_t kTestPushDelay = 10'000;  // milliseconds

    // Now, as requests see it (the system clock unless a test set one).
    static std::chrono::system_clock::time_point Now();
    static void SetClockForTests(std::function<std::chrono::system_clock::time_point()> clock);

private:
    static inline std::unique_ptr<INativeNotification> instance_;
    static inline std::function<std::chrono::system_clock::time_point()> clock_;
};

// The back-end, operations in slot order.
class INativeNotification {
public:
    virtual ~INativeNotification() = default;
    virtual void CancelById(int id) = 0;
    virtual void CancelAllNotifications() = 0;
    virtual void RestorePausedNotifications() = 0;
    virtual std::optional<std::string> GetLaunchIntent() = 0;
    virtual std::optional<std::string> GetAllNotifications() = 0;
    virtual void CancelObsoleteNotifications() = 0;
    virtual void InitNotification(const NativeNotifications::Builder& builder) = 0;
};

// The Android back-end: each operation a static method of the plug-in class.
class AndroidNotification : public INativeNotification {
public:
    static constexpr std::string_view native_android_class_name =
        "com.rodididaduda.notification.Notification";
    // Set once the plug-in was asked to drop obsolete notifications (1).
    static constexpr std::string_view kObsoletePref = "ObsoleteNotifications";

    void CancelById(int id) override;
    void CancelAllNotifications() override;
    void RestorePausedNotifications() override;
    std::optional<std::string> GetLaunchIntent() override;
    std::optional<std::string> GetAllNotifications() override;
    void CancelObsoleteNotifications() override;
    void InitNotification(const NativeNotifications::Builder& builder) override;

    // False after the first failure: nothing is called for the rest of the run.
    bool valid_class = true;

private:
    std::optional<std::string> Call(std::string_view method, const std::vector<Engine::JavaValue>& args);
};

// Every other platform: nothing happens and text results are none.
class NotSupportedNotification : public INativeNotification {
public:
    void CancelById(int) override {}
    void CancelAllNotifications() override {}
    void RestorePausedNotifications() override {}
    std::optional<std::string> GetLaunchIntent() override { return std::nullopt; }
    std::optional<std::string> GetAllNotifications() override { return std::nullopt; }
    void CancelObsoleteNotifications() override {}
    void InitNotification(const NativeNotifications::Builder&) override {}
};

}  // namespace Kormo
