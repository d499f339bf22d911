// The analytics-service sink: forwards the facade's events to the analytics service, the
// scene-change event as a screen view sent by one run in n (n from the engine's remote
// settings). Main thread only.
#pragma once

#include <string>

#include "framework/analytics/analytics_manager.h"

namespace Kormo::AnalyticsLog {

class AnalyticsCloudLog {
public:
    static inline int screenViewReduceFactor = 10;
    static inline bool collectScreenView = true;
    // The remote setting that holds n; its first letter is the Cyrillic capital Es.
    static constexpr const char* screenViewSetting = "\xD0\xA1uttingScreenViewEvent";

    // Start-up hook after the first scene: subscribes Log to the facade (never twice) and
    // decides the screen-view sampling, again at each remote-settings update.
    static void Subscribe();
    static void Log(const std::string& event_name, const AnalyticsFields& fields);
    // collectScreenView = n <= 1, or a draw of 1 in 1..n.
    static void RefreshCollectScreenViewEvent();
};

}  // namespace Kormo::AnalyticsLog
