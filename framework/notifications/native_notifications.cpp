// The requests and back-ends behind native_notifications.h.
#include "framework/notifications/native_notifications.h"

#include <ctime>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "framework/core/canvas_constructor.h"

namespace Kormo {

using Builder = NativeNotifications::Builder;

namespace {

// The cast cuts off anything below a millisecond: a moment 1.9996 s after the epoch gives 1999.
// The epoch itself gives 0, which Build reads as "no target time".
std::int64_t ToMillis(std::chrono::system_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

// Range leaves out its upper bound, so the + 1 is what lets 1499 be drawn. Nothing compares the
// number with identifiers already in use; a caller who wants to cancel a request later should
// choose its own. kTestPushId, 10020, lies outside this range.
int RandomId() {
    return Engine::Random::Range(NativeNotifications::kMinRandomId, NativeNotifications::kMaxRandomId + 1);
}

}  // namespace

// Draws the identifier right here, so it can be read from the builder before Build, unlike the
// default constructor, which leaves -1 for Build to replace.
Builder::Builder(std::string t, std::string m) : id(RandomId()), title(std::move(t)), message(std::move(m)) {}

Builder::Builder(int i, std::string t, std::string m, bool custom)
    : id(i), title(std::move(t)), message(std::move(m)), isCustomNotification(custom) {}

// The delay counts from this call, not from Build: with the clock at 1,000,000 ms a delay of
// 10,000 stores 1,010,000, however long the builder is then kept. The last of DelayMillis and
// TargetTime to be called wins, as they share one field.
Builder& Builder::DelayMillis(std::int64_t delay) {
    targetTime = ToMillis(NativeNotifications::Now()) + delay;
    return *this;
}

Builder& Builder::TargetTime(std::chrono::system_clock::time_point moment) {
    targetTime = ToMillis(moment);
    return *this;
}

Builder& Builder::TargetTime(DayOfWeek day, int hours, int minutes) {
    const std::time_t now = std::chrono::system_clock::to_time_t(NativeNotifications::Now());
    std::tm local{};
    localtime_r(&now, &local);
    // Today 00:01, moved forward to that weekday, plus the hours and minutes; mktime
    // carries the overflow into the date and finds the zone's offset for that moment.
    const int ahead = (static_cast<int>(day) - local.tm_wday + 7) % 7;
    // Adding 7 before the remainder keeps the step between 0 and 6: from Friday (5) to Monday (1)
    // it is (1 - 5 + 7) % 7 = 3 days, and for the same weekday 0. On the 30th this gives day 33,
    // which is out of range until mktime normalises it.
    local.tm_mday += ahead;
    local.tm_hour = hours;
    // With hours 9 and minutes 30 the moment is 09:31; with minutes 59 the field becomes 60 and
    // rolls into the next hour.
    local.tm_min = 1 + minutes;
    local.tm_sec = 0;
    // localtime_r filled this flag for the present moment. Keeping it could shift the result by an
    // hour when a daylight-saving change lies between now and the target, so -1 makes mktime work
    // it out for the new date.
    local.tm_isdst = -1;
    return TargetTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

Builder& Builder::RepeatMillis(std::int64_t rate) {
    repeatRate = rate;
    return *this;
}

Builder& Builder::OpenIntent(std::string info) {
    intentInfo = std::move(info);
    return *this;
}

Builder& Builder::Sound(bool on) {
    sound = on ? 1 : 0;
    return *this;
}

Builder& Builder::VisibleIcon(bool on) {
    visibleIcon = on ? 1 : 0;
    return *this;
}

Builder& Builder::OpenUrl(std::string address) {
    url = std::move(address);
    return *this;
}

Builder& Builder::Background(std::string name) {
    backgroundName = std::move(name);
    return *this;
}

Builder& Builder::SmallIcon(std::string name) {
    smallIconName = std::move(name);
    return *this;
}

Builder& Builder::StyleType(std::string name) {
    styleName = std::move(name);
    return *this;
}

Builder& Builder::Title(std::string text) {
    title = std::move(text);
    return *this;
}

Builder& Builder::Message(std::string text) {
    message = std::move(text);
    return *this;
}

std::string Builder::ToJson() const {
    // The plug-in reads the request by these keys; the order is the request's own.
    nlohmann::ordered_json json;
    // sound and visibleIcon go out as the numbers 1 and 0, while isCustomNotification goes out as
    // a JSON boolean. Renaming a key here breaks the agreement with the plug-in without any
    // compile error.
    json["id"] = id;
    json["title"] = title;
    json["message"] = message;
    json["targetTime"] = targetTime;
    json["repeatRate"] = repeatRate;
    json["intentInfo"] = intentInfo;
    json["sound"] = sound;
    json["visibleIcon"] = visibleIcon;
    json["url"] = url;
    json["backgroundName"] = backgroundName;
    json["smallIconName"] = smallIconName;
    json["styleName"] = styleName;
    json["isCustomNotification"] = isCustomNotification;
    // Texts that are not valid UTF-8 are written with replacement characters, not refused.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool Builder::Build() {
    if (targetTime == 0) {
        Engine::Log::Error("NativeNotifications: Unable to build a notification without target time.");
        return false;
    }
    // The drawn identifier is stored in the builder, so building the same object again reuses it.
    if (id == -1) id = RandomId();
    // InitNotification returns nothing, so the true below means that the request was handed to the
    // back-end, not that the plug-in accepted it.
    NativeNotifications::instance().InitNotification(*this);
    if (Engine::Platform::IsDevelopmentBuild())
        Engine::Log::Info("Build NativeNotification Id: " + std::to_string(id) + "\nMsg: " + title + " | " +
                          message + "\nTime: " + std::to_string(targetTime) +
                          " Repeat: " + std::to_string(repeatRate) + "\nStyle: " + styleName +
                          "\nBackground: " + backgroundName + "\nSmall Icon: " + smallIconName +
                          "\nIcon: " + std::to_string(visibleIcon) + "\nTarget URL: " + url);
    return true;
}

// ---------------------------------------------------------------------------------------

Engine::ModuleDef NativeNotifications::Module() {
    // Dropping the back-end also drops its valid_class flag: the next instance() call makes a new
    // one that tries the plug-in again. A reference obtained from instance() must not be kept
    // across a reset.
    return {.name = "notifications", .reset = [] {
                instance_.reset();
                clock_ = nullptr;
            }};
}

INativeNotification& NativeNotifications::instance() {
    if (!instance_) {
        if (Engine::Platform::Current() == Engine::RuntimePlatform::Android)
            instance_ = std::make_unique<AndroidNotification>();
        else
            instance_ = std::make_unique<NotSupportedNotification>();
    }
    return *instance_;
}

void NativeNotifications::CancelById(int id) {
    instance().CancelById(id);
}

void NativeNotifications::CancelAllNotifications() {
    instance().CancelAllNotifications();
}

void NativeNotifications::RestorePausedNotifications() {
    instance().RestorePausedNotifications();
}

std::optional<std::string> NativeNotifications::GetLaunchIntent() {
    return instance().GetLaunchIntent();
}

std::optional<std::string> NativeNotifications::GetAllNotifications() {
    return instance().GetAllNotifications();
}

void NativeNotifications::CancelObsoleteNotifications() {
    instance().CancelObsoleteNotifications();
}

void NativeNotifications::Notify(std::string title, std::string message, std::int64_t delay,
                                 std::int64_t repeat, std::string intent, bool sound, bool /*vibrate*/,
                                 std::string url, std::string background) {
    // Starts without an identifier, so Build draws a random one, and the caller is not told which.
    // Icon and style keep their defaults.
    Builder request;
    request.Title(std::move(title)).Message(std::move(message));
    request.DelayMillis(delay)
        .RepeatMillis(repeat)
        .OpenIntent(std::move(intent))
        .Sound(sound)
        .OpenUrl(std::move(url))
        .Background(std::move(background))
        .Build();
}

// Appends to the caller's text and leaves it untouched when the back-end has no answer.
void NativeNotifications::AddActiveNotificationInfoToHiddenMenu(std::string& text) {
    if (const auto all = GetAllNotifications()) text += *all + "\n";
}

void NativeNotifications::AddTestButtonToHiddenMenu(Engine::RectTransform* parent) {
    CanvasConstructor::AddButton(parent, "Test Push", [] {
        // Build hands the request over before the quit is requested; the other way round the
        // application could be closing before the plug-in has it.
        Builder(kTestPushId, "Test Title", "Test message", true).DelayMillis(kTestPushDelay).Build();
        Engine::Runtime::RequestQuit();
    });
}

// An empty function counts as false, so passing one to SetClockForTests brings the system clock
// back. DelayMillis and the weekday form of TargetTime both read the time here.
std::chrono::system_clock::time_point NativeNotifications::Now() {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

void NativeNotifications::SetClockForTests(std::function<std::chrono::system_clock::time_point()> clock) {
    clock_ = std::move(clock);
}

// ---------------------------------------------------------------------------------------

std::optional<std::string> AndroidNotification::Call(std::string_view method,
                                                     const std::vector<Engine::JavaValue>& args) {
    if (!valid_class) return std::nullopt;
    // Held outside both try blocks so that a class that cannot be found and a method that throws
    // are reported separately. The class is looked up anew on each call.
    std::optional<Engine::AndroidJavaClass> plugin;
    try {
        plugin.emplace(native_android_class_name);
    } catch (const std::exception&) {
        Engine::Log::Error("NativeNotifications: " + std::string(native_android_class_name) +
                           " class not found");
        valid_class = false;
        return std::nullopt;
    }
    try {
        const Engine::JavaValue result = plugin->CallStatic(method, args);
        // A result that is not text becomes none, just as a failure does, so callers cannot tell
        // the two apart from the return value.
        if (const auto* text = std::get_if<std::string>(&result)) return *text;
        return std::nullopt;
    } catch (const std::exception& e) {
        Engine::Log::Error("NativeNotifications: Exeption in method " + std::string(method) + " with " +
                           std::to_string(args.size()) + " args\n");
        Engine::Log::Exception(e.what());
        // One throwing method silences the others too, since each operation goes through this
        // function and its check at the top.
        valid_class = false;
        return std::nullopt;
    }
}

void AndroidNotification::CancelById(int id) {
    Call("cancelNotificationById", {static_cast<std::int32_t>(id)});
}

void AndroidNotification::CancelAllNotifications() {
    Call("cancelAllNotification", {});
}

void AndroidNotification::RestorePausedNotifications() {
    Call("restoreNotifications", {});
}

std::optional<std::string> AndroidNotification::GetLaunchIntent() {
    return Call("getLastIntentContent", {});
}

std::optional<std::string> AndroidNotification::GetAllNotifications() {
    return Call("getAllSavedNotificationsString", {});
}

void AndroidNotification::CancelObsoleteNotifications() {
    Call("cancelObsoleteNotifications", {});
}

void AndroidNotification::InitNotification(const Builder& builder) {
    // Leaving before the preference is touched keeps the one-time clearing pending for a later run
    // when the plug-in has already failed in this one.
    if (!valid_class) return;
    // The first request of an installation first clears what an older version left behind.
    if (Engine::PlayerPrefs::GetInt(kObsoletePref, 0) != 1) {
        // Written before the call, so the clearing is attempted once even if it fails. In that
        // case valid_class is already false and the request below is dropped by Call.
        Engine::PlayerPrefs::SetInt(kObsoletePref, 1);
        CancelObsoleteNotifications();
    }
    Call("initNotification", {builder.ToJson()});
}

}  // namespace Kormo
