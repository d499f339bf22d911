// The engine-analytics stand-in behind engine_analytics.h.
#include "engine/platform/engine_analytics.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Engine {

namespace {

// The one record behind all the static methods. The mutex guards every other field, and
// CustomEvent also holds it while appending to the file, so lines from two threads cannot mix and
// the file's order matches that of events.
struct State {
    std::mutex mutex;
    std::vector<EngineAnalytics::Event> events;
    bool limitUserTracking = false;
    bool deviceStats = true;
    // Set by the first failed append, so later failures stay silent until Reset clears it.
    bool warnedWrite = false;
};

State& GetState() {
    static State state;
    return state;
}

// The float's shortest decimal form read back as a double, so 1.1f is written as 1.1.
double ShortestDouble(float value) {
    // Widening 1.1f directly would give 1.10000002384...; its shortest text is "1.1", which reads
    // back as the double 1.1. If the conversion to text failed, the widened value set below would
    // stand.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    double out = value;
    if (ec == std::errc()) std::from_chars(text, end, out);
    return out;
}

// Appends one line; false when the folder or the file cannot be written.
bool AppendLine(const std::filesystem::path& path, const std::string& line) {
    // The error_code overload reports failure without throwing; a folder that already exists is no
    // error.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    // Append mode keeps the lines of earlier runs, and binary mode keeps the line break a single
    // byte on Windows.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return false;
    out << line << '\n';
    // Forces the buffered line out now, so a failed write shows in the stream state returned below
    // instead of going unnoticed when the stream closes.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

std::string EngineAnalytics::ToJsonLine(const Event& event) {
    // The ordered type keeps insertion order, so "name" comes first and the fields follow in the
    // caller's order.
    nlohmann::ordered_json json;
    json["name"] = event.name;
    if (!event.fields.empty()) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        for (const auto& [key, value] : event.fields) {
            // A repeated key finds its existing slot: the later value wins but keeps the earlier
            // position.
            nlohmann::ordered_json& slot = fields[key];
            std::visit(
                [&slot](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
                        slot = ShortestDouble(v);
                    else
                        slot = v;
                },
                value);
        }
        json["fields"] = std::move(fields);
    }
    // Invalid UTF-8 in a name or a text is replaced rather than failing the event.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void EngineAnalytics::CustomEvent(std::string_view name, Fields fields) {
    Event event{std::string(name), std::move(fields)};
    // The line must be built before the event is moved into the list below. Doing it ahead of the
    // lock also keeps the locked part short.
    const std::string line = ToJsonLine(event);
    const std::filesystem::path path = FilePath();
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Recorded before the write is tried, so Events() has the event even when the file cannot be
    // written.
    s.events.push_back(std::move(event));
    if (!AppendLine(path, line) && !s.warnedWrite) {
        s.warnedWrite = true;
        Log::Warning("EngineAnalytics: cannot write " + path.string() + "; events are kept in memory only");
    }
}

std::vector<EngineAnalytics::Event> EngineAnalytics::Events() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The copy is made under the lock, so the caller's list is unaffected by later events or a
    // Reset.
    return s.events;
}

std::filesystem::path EngineAnalytics::FilePath() {
    return Platform::DataPath() / FileName;
}

bool EngineAnalytics::limitUserTracking() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.limitUserTracking;
}

void EngineAnalytics::SetLimitUserTracking(bool on) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.limitUserTracking = on;
}

bool EngineAnalytics::deviceStatsEnabled() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.deviceStats;
}

void EngineAnalytics::SetDeviceStatsEnabled(bool on) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.deviceStats = on;
}

void EngineAnalytics::Reset() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.events.clear();
    s.limitUserTracking = false;
    s.deviceStats = true;
    s.warnedWrite = false;
}

}  // namespace Engine
