// A stand-in for the engine's analytics service: custom events with fields are written as
// one JSON line each to Platform::DataPath() / "analytics-events.jsonl" (the file and its
// folder are created with the first event; a failed write is logged once as a warning)
// and recorded in memory for tests. Also holds the service's two privacy switches.
// Thread-safe.
//
// Line format: {"name":"LogScreen","fields":{"screen":"MainMenu"}}; "fields" is left out
// for an event without fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

class EngineAnalytics {
public:
    using Value = std::variant<std::string, std::int32_t, float>;
    using Fields = std::vector<std::pair<std::string, Value>>;
    struct Event {
        std::string name;
        Fields fields;
    };

    static constexpr std::string_view FileName = "analytics-events.jsonl";

    // Sends a custom event; fields keep their order.
    static void CustomEvent(std::string_view name, Fields fields = {});
    // Every event sent since the last Reset, oldest first.
    static std::vector<Event> Events();
    // The file the events go to.
    static std::filesystem::path FilePath();

    static bool limitUserTracking();
    static void SetLimitUserTracking(bool on);
    // Device statistics; on unless switched off.
    static bool deviceStatsEnabled();
    static void SetDeviceStatsEnabled(bool on);

    // Forgets the recorded events, the switches and the warning given; no file is touched.
    static void Reset();

    // One event as its JSON line, without the line break.
    static std::string ToJsonLine(const Event& event);
};

}  // namespace Engine
