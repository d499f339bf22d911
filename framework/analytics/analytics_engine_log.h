// The engine-analytics sink: forwards the facade's events to the engine's analytics
// service as custom events. Main thread only.
#pragma once

#include <string>

#include "framework/analytics/analytics_manager.h"

namespace Kormo::AnalyticsLog {

class AnalyticsEngineLog {
public:
    // Start-up hook before the first scene (guarded): on iOS limits user tracking and
    // switches device statistics off; then subscribes Log to the facade (never twice).
    static void Subscrbe();
    // Sends the event: the name alone without fields; "LogScreen" with the single field
    // "screen"; otherwise the fields, texts, integers and floats as they are, others as text.
    static void Log(const std::string& event_name, const AnalyticsFields& fields);
};

}  // namespace Kormo::AnalyticsLog
