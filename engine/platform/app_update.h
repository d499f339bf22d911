// The desktop stand-in of the maker's in-app update plug-in: the static call "check" of the
// Java class "com.rodididaduda.appupdate.AppUpdateBridge" with a listener proxy of
// "com.rodididaduda.appupdate.AppUpdateListener". The Java bridge's registry passes plain
// values only, so this call has a seam of its own. The desktop has no store to ask: unless a
// test scripts it otherwise, the stand-in answers "onSkippedAppUpdate" at once, inside the
// call. A script can make it fail like a missing plug-in, or report a download (begin, then
// progress) and optionally the skip, on a thread of its own as the real plug-in does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/platform/java_bridge.h"

namespace Engine {
struct ModuleDef;

struct AppUpdateScript {
    enum class Outcome {
        Skip,      // "onSkippedAppUpdate": no update
        Download,  // "onBeginLoadAppUpdate" with totalBytes, then "onLoadProgressAppUpdated" per entry
        Fail,      // "check" throws as a missing plug-in does
    };
    Outcome outcome = Outcome::Skip;
    std::int64_t totalBytes = 0;
    std::vector<std::int64_t> loadedBytes;
    // After the download's reports, also report the skip (the plug-in gave up the update).
    bool skipAfterDownload = false;
    // Answer on a thread of the stand-in, waiting `interval` before each report; otherwise
    // every report is made inside "check".
    bool onThread = false;
    std::chrono::milliseconds interval{0};
};

class AppUpdateBridge {
public:
    static constexpr std::string_view ClassName = "com.rodididaduda.appupdate.AppUpdateBridge";
    static constexpr std::string_view ListenerInterface = "com.rodididaduda.appupdate.AppUpdateListener";

    // The plug-in's "check". Throws JavaException when scripted to fail or when `listener`
    // is null. An exception thrown by the listener on the stand-in's thread ends its reports.
    static void Check(std::shared_ptr<AndroidJavaProxy> listener);

    // The answers of later checks; Reset restores the immediate skip.
    static void SetScript(AppUpdateScript script);
    // Checks made since the last reset.
    static int CheckCount();
    // Waits until the stand-in's thread has made every report (tests).
    static void WaitForReports();
    // Ends the reporting thread (its remaining reports are dropped) and restores the defaults.
    static void Reset();
};

// The stand-in's reset for the engine's module table.
ModuleDef AppUpdateModule();

}  // namespace Engine
