// The analytics facade: the one place where the system logs analytics events. An event is
// a name of 1 to 40 characters with optional fields; on a mobile platform it goes to every
// subscribed sink, elsewhere it is validated and dropped. The facade also logs a
// "LogScreen" event on every change of the active scene. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "framework/core/application_event_agent.h"

namespace Kormo {

enum class AnalyticsEvents {
    StartApplication = 0,
    CloseApplication = 1,
    LogScreen = 2,
    Promo = 3,
    VersionApplication = 4,
    Custom = 7,
    LevelComplete = 10,
    DownloadFromServer = 11,
    Notification = 12,
};

// The event name of an enumerator: its own name ("LogScreen").
std::string_view ToString(AnalyticsEvents event);

// A field value: a text, a 32-bit integer, a float, or another value (64-bit integer,
// double) that sinks pass on as its text form.
using AnalyticsValue = std::variant<std::string, std::int32_t, float, std::int64_t, double>;

// The fields of an event: each key once, in the order the keys were first set.
class AnalyticsFields {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    AnalyticsFields() = default;
    AnalyticsFields(std::initializer_list<Entry> entries);

    // Sets `key`; a key set again keeps its place and takes the new value.
    void Set(std::string key, AnalyticsValue value);
    // The value of `key`, or null.
    const AnalyticsValue* Find(std::string_view key) const;
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// A value's text form: floats in their shortest form with "." whatever the locale.
std::string ToString(const AnalyticsValue& value);

class AnalyticsManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // A sink: the event's name and its fields (empty for an event without fields).
    using LogEventCallback = Engine::Delegate<void(const std::string&, const AnalyticsFields&)>;
    // A screen-name hook: may change the name (empty suppresses the event).
    using ScreenViewCallback = Engine::Delegate<void(std::string&, Engine::Scene)>;

    static constexpr char field_separator = ';';
    static constexpr char value_separator = ':';
    static constexpr int event_name_limit = 40;
    static constexpr std::string_view default_field_name = "message";
    static constexpr std::string_view debug_mode_editor_prefs = "analyticsdebugmodeeditro";

    // The sinks, called in order; each in its own guard, so one that throws is logged and
    // the next still gets the event.
    static EventAccess<LogEventCallback> OnLogEvent();
    static EventAccess<ScreenViewCallback> OnScreenViewLog();

    // The dispatch point: refuses a name outside 1..40 characters (logged); on a mobile
    // platform calls the sinks.
    static void Log(std::string_view event_name, const AnalyticsFields& fields);
    // Fields {"message": value}, or none when `value` is empty.
    static void Log(std::string_view event_name, std::string_view value);
    static void Log(AnalyticsEvents event_name, std::string_view value);
    // Fields {field_name: value}.
    static void Log(std::string_view event_name, std::string_view field_name, AnalyticsValue value);
    static void Log(AnalyticsEvents event_name, std::string_view field_name, AnalyticsValue value);
    // Fields parsed from `message` (see ParseMessage); none when it is empty.
    static void LogEvent(std::string_view event_name, std::string_view message);
    static void LogEvent(AnalyticsEvents event_name, std::string_view message);
    static void LogStartApplication();

    // "key:value" per field joined by ";", in the fields' order; "" for no fields.
    static std::string ConvertFieldsToString(const AnalyticsFields& fields);
    // "level:5;time:1.5;name:red" gives level 5 (integer), time 1.5 (float, "." always),
    // name "red"; a part without ":" is the text of "message". A key given twice keeps
    // its first place and its last value.
    static AnalyticsFields ParseMessage(std::string_view message);

    // Makes sure the facade follows the active scene (it does from its first use on).
    static void Init();

    // When above 0, appended to screen names as "_" + the number.
    static inline int game_mode = 0;

private:
    static void OnActiveSceneChanged(Engine::Scene previous, Engine::Scene next);

    static inline std::vector<LogEventCallback> logEvent;
    static inline std::vector<ScreenViewCallback> screenViewLog;
    static inline bool followsScenes = false;
};

}  // namespace Kormo
