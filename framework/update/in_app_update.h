// The in-app update check: at start-up, before the first real scene, the maker's Android
// plug-in asks the store for a newer version of the application and may download it; the
// first scene transition waits for its answer and shows the download's progress.
//
// Threads: the plug-in answers on a thread of its own. Its reports only write the unit's
// fields; the flag and the numbers are atomics and the byte text and the platform sit behind
// a mutex, so the main thread's per-frame reads are never torn.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/platform/java_bridge.h"
#include "framework/scenes/loadable.h"

namespace Kormo::Services {

class InAppUpdateLoadable;

struct InAppUpdate {
    // The device side of the check.
    class IPlatform {
    public:
        virtual ~IPlatform() = default;
        // Starts the check; the platform reports to `loadable`. May throw.
        virtual void CheckForUpdates(const std::shared_ptr<InAppUpdateLoadable>& loadable) = 0;
    };

    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // The start-up hook before the first scene (not switched off by the start-up setting):
    // outside the editor, creates the Android platform and the unit and registers the unit
    // with the scene loader, so that the first transition waits for it.
    static void Init();
    // The unit made by Init, or null.
    static std::shared_ptr<InAppUpdateLoadable> loadable();
};

// The check as a loadable unit of the first transition.
class InAppUpdateLoadable : public ILoadable, public std::enable_shared_from_this<InAppUpdateLoadable> {
public:
    static constexpr std::string_view kIdentifier = "Update application version";

    explicit InAppUpdateLoadable(std::shared_ptr<InAppUpdate::IPlatform> platform = nullptr);

    std::string identifier() const override { return std::string(kIdentifier); }
    bool isDone() const override { return !isUpdateInProgress.load(); }
    float progress() const override { return progress_.load(); }
    std::string GetProgressBytesString() const override;
    // Asks the platform once, then waits frame by frame while the check runs.
    std::unique_ptr<Engine::IEnumerator> GetEnumerator() override;
    // Drops the platform and ends the check.
    void Dispose() override;

    // Plug-in reports (any thread): the download's size, then the bytes loaded so far.
    void OnBeginLoadUpdate(std::int64_t totalBytes);
    void OnLoadProgressChanged(std::int64_t loadedBytes);
    // The plug-in's skip: the platform is dropped and the check ends.
    void OnSkipped() { Dispose(); }

    std::int64_t totalBytes() const { return totalBytes_.load(); }
    std::shared_ptr<InAppUpdate::IPlatform> platform() const;

    // True while the check or the download runs.
    std::atomic<bool> isUpdateInProgress{true};

private:
    static Engine::Routine Run(std::shared_ptr<InAppUpdateLoadable> self);

    std::atomic<std::int64_t> totalBytes_{0};
    std::atomic<float> progress_{0.f};
    mutable std::mutex mutex_;
    std::string progressString = "...";
    std::shared_ptr<InAppUpdate::IPlatform> platform_;
};

// The Android platform: a listener proxy of "com.rodididaduda.appupdate.AppUpdateListener"
// handed to the bridge's "check". It holds the unit weakly: reports that arrive after the
// unit is gone are dropped.
class InAppUpdateAndroid : public InAppUpdate::IPlatform,
                           public Engine::AndroidJavaProxy,
                           public std::enable_shared_from_this<InAppUpdateAndroid> {
public:
    static constexpr std::string_view package = "com.rodididaduda.appupdate.";

    InAppUpdateAndroid();
    void CheckForUpdates(const std::shared_ptr<InAppUpdateLoadable>& loadable) override;
    // "onSkippedAppUpdate" (), "onBeginLoadAppUpdate" (long), "onLoadProgressAppUpdated" (long).
    Engine::JavaValue Invoke(std::string_view method, const std::vector<Engine::JavaValue>& args) override;

private:
    std::mutex mutex_;
    std::weak_ptr<InAppUpdateLoadable> loadable;
};

}  // namespace Kormo::Services
