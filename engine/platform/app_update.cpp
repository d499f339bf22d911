// The in-app update plug-in's stand-in behind app_update.h.
#include "engine/platform/app_update.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace Engine {

namespace {

// Plays a scripted set of update answers to a listener, either inside the check call or on one
// background thread. SetScript stores the script; Check copies it under the mutex and runs Report
// from that copy, so a script set later does not alter reports under way. One process-wide State
// holds the script, the count, the stop flag and the thread handle, all guarded by its mutex.
// Reset raises the flag, wakes the pause between reports and joins the thread before it restores
// the defaults.
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    AppUpdateScript script;
    int checks = 0;
    bool stopping = false;
    std::thread reporter;
};

State& Shared() {
    static State state;
    return state;
}

// Makes the scripted reports; false when the stand-in stopped meanwhile or a report failed.
bool Report(const AppUpdateScript& script, AndroidJavaProxy& listener, bool waitBetween) {
    const auto pause = [&] {
        if (!waitBetween) return true;
        State& s = Shared();
        std::unique_lock lock(s.mutex);
        // wait_for returns the stop flag, hence the negation: a full interval gives true, while a
        // stop ends the wait early and gives false.
        return !s.wake.wait_for(lock, script.interval, [&s] { return s.stopping; });
    };
    try {
        if (script.outcome == AppUpdateScript::Outcome::Download) {
            if (!pause()) return false;
            listener.Invoke("onBeginLoadAppUpdate", {script.totalBytes});
            for (std::int64_t loaded : script.loadedBytes) {
                if (!pause()) return false;
                listener.Invoke("onLoadProgressAppUpdated", {loaded});
            }
            if (!script.skipAfterDownload) return true;
        }
        if (!pause()) return false;
        listener.Invoke("onSkippedAppUpdate", {});
        return true;
    } catch (const std::exception& e) {
        // An exception leaving the reporter thread's function would end the process through
        // std::terminate.
        Log::Error(std::string("AppUpdateBridge: the listener failed: ") + e.what());
        return false;
    }
}

void JoinReporter() {
    State& s = Shared();
    std::thread reporter;
    {
        std::lock_guard lock(s.mutex);
        // The handle is moved out so that the join happens without the mutex, which the thread's
        // pause needs in order to finish.
        reporter = std::move(s.reporter);
    }
    if (reporter.joinable()) reporter.join();
}

}  // namespace

void AppUpdateBridge::Check(std::shared_ptr<AndroidJavaProxy> listener) {
    State& s = Shared();
    AppUpdateScript script;
    {
        std::lock_guard lock(s.mutex);
        // Counted before the failure tests, so a check that throws counts too.
        ++s.checks;
        script = s.script;
    }
    if (script.outcome == AppUpdateScript::Outcome::Fail)
        throw JavaException("java.lang.ClassNotFoundException: " + std::string(ClassName));
    if (!listener) throw JavaException("java.lang.NullPointerException: check without a listener");
    if (!script.onThread) {
        Report(script, *listener, false);
        return;
    }
    // One reporting thread at a time: a second check waits for the first one's reports.
    JoinReporter();
    std::lock_guard lock(s.mutex);
    s.stopping = false;
    // The captured shared_ptr keeps the listener alive until the thread is done.
    s.reporter = std::thread([script, listener] { Report(script, *listener, true); });
}

void AppUpdateBridge::SetScript(AppUpdateScript script) {
    std::lock_guard lock(Shared().mutex);
    Shared().script = std::move(script);
}

int AppUpdateBridge::CheckCount() {
    std::lock_guard lock(Shared().mutex);
    return Shared().checks;
}

void AppUpdateBridge::WaitForReports() {
    JoinReporter();
}

void AppUpdateBridge::Reset() {
    State& s = Shared();
    {
        std::lock_guard lock(s.mutex);
        // Set under the mutex, so the reporter cannot miss the wake-up between testing the flag
        // and going to sleep.
        s.stopping = true;
    }
    s.wake.notify_all();
    JoinReporter();
    std::lock_guard lock(s.mutex);
    s.script = {};
    s.checks = 0;
    s.stopping = false;
}

ModuleDef AppUpdateModule() {
    return {.name = "platform.app_update", .reset = [] { AppUpdateBridge::Reset(); }};
}

}  // namespace Engine
