// The analytics-service sink behind analytics_cloud_log.h.
#include "framework/analytics/analytics_cloud_log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/remote_services.h"
#include "framework/core/debug.h"

namespace Kormo::AnalyticsLog {

namespace {

using Engine::AnalyticsService;

// Passes the facade's events on to the analytics service, cutting names and texts to length and
// widening numbers on the way. Subscribe hooks Log to the facade and repeats the screen-view draw
// at each remote-settings update; the draw's result is kept in collectScreenView, which Log
// consults for LogScreen events that have fields. A standard exception inside Log is logged and
// goes no further, so the caller carries on.
constexpr std::size_t kNameLimit = 40;
constexpr std::size_t kTextLimit = 100;

// For text that is all blanks, `first` is the end and `last` the beginning, so the comparison
// fails and the result is empty. The unsigned parameter keeps isspace defined for bytes above
// 0x7F.
std::string Trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::ranges::find_if_not(text, blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

AnalyticsService::Value ParameterValue(const AnalyticsValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return static_cast<std::int64_t>(*i);
    if (const auto* l = std::get_if<std::int64_t>(&value)) return *l;
    if (const auto* f = std::get_if<float>(&value)) return static_cast<double>(*f);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    // Trimming comes before the cut, so leading blanks do not use up the 100 bytes.
    return Trimmed(ToString(value)).substr(0, kTextLimit);
}

void RefreshOnUpdate() {
    AnalyticsCloudLog::RefreshCollectScreenViewEvent();
}

}  // namespace

void AnalyticsCloudLog::Subscribe() {
    Utility::KormoDebugExtensions::Log(Utility::KormoDebug::Analytics, "AnalyticsCloudLog: Init");
    AnalyticsManager::OnLogEvent() -= &AnalyticsCloudLog::Log;
    AnalyticsManager::OnLogEvent() += &AnalyticsCloudLog::Log;
    RefreshCollectScreenViewEvent();
    Engine::RemoteSettings::Updated().Remove(&RefreshOnUpdate);
    Engine::RemoteSettings::Updated().Add(&RefreshOnUpdate);
}

void AnalyticsCloudLog::RefreshCollectScreenViewEvent() {
    const int n = Engine::RemoteSettings::GetInt(screenViewSetting, screenViewReduceFactor);
    // With n = 10 the draw is from 1 to 10, so about one run in ten collects. An n of 1 or less
    // decides the result before Range is called, so an empty range is never asked for.
    collectScreenView = n <= 1 || Engine::Random::Range(1, n + 1) == 1;
}

void AnalyticsCloudLog::Log(const std::string& event_name, const AnalyticsFields& fields) {
    try {
        const std::string name = event_name.substr(0, kNameLimit);
        if (fields.empty()) {
            AnalyticsService::LogEvent(name);
            return;
        }
        std::vector<AnalyticsService::Parameter> parameters;
        if (name != ToString(AnalyticsEvents::LogScreen)) {
            for (const auto& [key, value] : fields) parameters.push_back({key, ParameterValue(value)});
            AnalyticsService::LogEvent(name, parameters);
            return;
        }
        // Tested before the field lookup, so a run that does not collect screen views reports no
        // missing field either.
        if (!collectScreenView) return;
        const AnalyticsValue* screen = fields.Find(AnalyticsManager::default_field_name);
        if (!screen) throw std::invalid_argument("LogScreen without a \"message\" field");
        parameters.push_back(
            {std::string(AnalyticsService::ScreenClassParameter), std::string("game.scene")});
        parameters.push_back({std::string(AnalyticsService::ScreenNameParameter), ToString(*screen)});
        for (const auto& [key, value] : fields)
            if (key != AnalyticsManager::default_field_name)
                parameters.push_back({key, ParameterValue(value)});
        AnalyticsService::LogEvent(AnalyticsService::ScreenViewEvent, parameters);
    } catch (const std::exception& e) {
        Engine::Log::Exception(std::string("AnalyticsCloudLog: ") + e.what());
    }
}

}  // namespace Kormo::AnalyticsLog
