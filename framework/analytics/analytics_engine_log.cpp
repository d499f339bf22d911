// The engine-analytics sink behind analytics_engine_log.h.
#include "framework/analytics/analytics_engine_log.h"

#include <typeinfo>

#include "engine/platform/engine_analytics.h"
#include "engine/platform/platform.h"
#include "framework/core/awake_static.h"

namespace Kormo::AnalyticsLog {

// Forwards the facade's events to the engine's analytics as custom events. Subscrbe applies the
// iOS privacy settings before it hooks Log to the facade, so they are in force before this
// subscription delivers an event. Log then chooses the form of the event by whether it has fields
// and whether it is the scene change.
void AnalyticsEngineLog::Subscrbe() {
    AwakeStatic::Done(typeid(AnalyticsEngineLog));
    if (Engine::Platform::Current() == Engine::RuntimePlatform::IPhonePlayer) {
        Engine::EngineAnalytics::SetLimitUserTracking(true);
        Engine::EngineAnalytics::SetDeviceStatsEnabled(false);
    }
    AnalyticsManager::OnLogEvent() -= &AnalyticsEngineLog::Log;
    AnalyticsManager::OnLogEvent() += &AnalyticsEngineLog::Log;
}

void AnalyticsEngineLog::Log(const std::string& event_name, const AnalyticsFields& fields) {
    if (fields.empty()) {
        Engine::EngineAnalytics::CustomEvent(event_name);
        return;
    }
    Engine::EngineAnalytics::Fields out;
    if (event_name == ToString(AnalyticsEvents::LogScreen)) {
        const AnalyticsValue* screen = fields.Find(AnalyticsManager::default_field_name);
        // Other fields of the scene change are left out, and a missing "message" still sends the
        // event, with an empty screen name.
        out.emplace_back("screen", screen ? ToString(*screen) : std::string());
        Engine::EngineAnalytics::CustomEvent(event_name, std::move(out));
        return;
    }
    out.reserve(fields.size());
    for (const auto& [key, value] : fields) {
        // A 64-bit integer or a double matches none of the three tests and goes out in its text
        // form, so 5000000000 is sent as "5000000000".
        if (const auto* text = std::get_if<std::string>(&value))
            out.emplace_back(key, *text);
        else if (const auto* integer = std::get_if<std::int32_t>(&value))
            out.emplace_back(key, *integer);
        else if (const auto* real = std::get_if<float>(&value))
            out.emplace_back(key, *real);
        else
            out.emplace_back(key, ToString(value));
    }
    Engine::EngineAnalytics::CustomEvent(event_name, std::move(out));
}

}  // namespace Kormo::AnalyticsLog
