// The update check behind in_app_update.h.
#include "framework/update/in_app_update.h"

#include <algorithm>

#include "engine/platform/app_update.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::Services {

namespace {

// Keeps one process-wide update unit and runs its check as a coroutine that the scene loader waits
// on. Init builds the unit with its Android listener and registers it; the routine asks the
// platform, whose answers return by method name through Invoke and land in the unit's fields. The
// wait ends when Dispose clears the flag, after a skip, a caught exception or a module reset,
// while download reports leave it running. The unit owns the platform and the platform refers back
// weakly, so they form no cycle.
std::shared_ptr<InAppUpdateLoadable>& TheUnit() {
    static std::shared_ptr<InAppUpdateLoadable> unit;
    return unit;
}

}  // namespace

Engine::ModuleDef InAppUpdate::Module() {
    return {.name = "update.in_app_update", .reset = [] {
                // Disposed before the reference is dropped, since a running routine may still hold
                // the unit; the cleared flag lets its wait finish.
                if (auto& unit = TheUnit()) unit->Dispose();
                TheUnit().reset();
            }};
}

void InAppUpdate::Init() {
    if (Utility::EditorBridge::isEditor) return;
    auto unit = std::make_shared<InAppUpdateLoadable>(std::make_shared<InAppUpdateAndroid>());
    TheUnit() = unit;
    SceneManagement::SceneLoaderBase::AddLoadable(unit);
}

std::shared_ptr<InAppUpdateLoadable> InAppUpdate::loadable() {
    return TheUnit();
}

InAppUpdateLoadable::InAppUpdateLoadable(std::shared_ptr<InAppUpdate::IPlatform> platform)
    : platform_(std::move(platform)) {}

std::string InAppUpdateLoadable::GetProgressBytesString() const {
    std::lock_guard lock(mutex_);
    return progressString;
}

std::shared_ptr<InAppUpdate::IPlatform> InAppUpdateLoadable::platform() const {
    std::lock_guard lock(mutex_);
    return platform_;
}

Engine::Routine InAppUpdateLoadable::Run(std::shared_ptr<InAppUpdateLoadable> self) {
    if (auto platform = self->platform()) {
        try {
            // The answer may arrive inside this call: a skip then disposes the unit and the loop
            // below ends without a yield. The local pointer keeps the platform alive meanwhile.
            platform->CheckForUpdates(self);
        } catch (const std::exception& e) {
            Utility::KormoDebugExtensions::Exception(Utility::KormoDebug::SceneLoader, "Check app version",
                                                     e);
            self->Dispose();
        }
    }
    while (self->isUpdateInProgress.load()) co_yield nullptr;
}

std::unique_ptr<Engine::IEnumerator> InAppUpdateLoadable::GetEnumerator() {
    return std::make_unique<Engine::Routine>(Run(shared_from_this()));
}

void InAppUpdateLoadable::Dispose() {
    {
        std::lock_guard lock(mutex_);
        platform_.reset();
    }
    // Cleared last, so a reader that sees the check done also finds the platform gone.
    isUpdateInProgress.store(false);
}

void InAppUpdateLoadable::OnBeginLoadUpdate(std::int64_t total) {
    totalBytes_.store(total);
    progress_.store(0.f);
}

void InAppUpdateLoadable::OnLoadProgressChanged(std::int64_t loadedBytes) {
    const std::int64_t total = totalBytes_.load();
    // A report before the size (or of a size of 0) shows no fraction rather than dividing by 0.
    const float fraction =
        total > 0
            ? std::clamp(static_cast<float>(static_cast<double>(loadedBytes) / static_cast<double>(total)),
                         0.f, 1.f)
            : 0.f;
    progress_.store(fraction);
    // Clamped like the fraction: 250 loaded of 100 is shown as 100 of 100. The text is built
    // before the lock is taken, so readers wait only for a move.
    std::string text =
        total > 0 ? LoadableObject::BytesToString(std::clamp<std::int64_t>(loadedBytes, 0, total), total)
                  : std::string("...");
    std::lock_guard lock(mutex_);
    progressString = std::move(text);
}

InAppUpdateAndroid::InAppUpdateAndroid()
    : Engine::AndroidJavaProxy(std::string(package) + "AppUpdateListener") {}

void InAppUpdateAndroid::CheckForUpdates(const std::shared_ptr<InAppUpdateLoadable>& unit) {
    {
        std::lock_guard lock(mutex_);
        // Stored before Check, because an answer given within that call would otherwise find no
        // unit and be dropped.
        loadable = unit;
    }
    Engine::AppUpdateBridge::Check(shared_from_this());
}

Engine::JavaValue InAppUpdateAndroid::Invoke(std::string_view method,
                                             const std::vector<Engine::JavaValue>& args) {
    std::shared_ptr<InAppUpdateLoadable> unit;
    {
        std::lock_guard lock(mutex_);
        unit = loadable.lock();
    }
    // Takes a 64-bit or 32-bit integer. The callers run it before looking at the unit, so a
    // malformed report throws even when the unit is gone.
    const auto longArgument = [&]() -> std::int64_t {
        if (args.size() == 1) {
            if (const auto* value = std::get_if<std::int64_t>(&args[0])) return *value;
            if (const auto* value = std::get_if<std::int32_t>(&args[0])) return *value;
        }
        throw Engine::JavaException("java.lang.IllegalArgumentException: " + std::string(method) +
                                    " takes one long");
    };
    if (method == "onSkippedAppUpdate") {
        if (unit) unit->OnSkipped();
    } else if (method == "onBeginLoadAppUpdate") {
        const std::int64_t total = longArgument();
        if (unit) unit->OnBeginLoadUpdate(total);
    } else if (method == "onLoadProgressAppUpdated") {
        const std::int64_t loaded = longArgument();
        if (unit) unit->OnLoadProgressChanged(loaded);
    } else {
        return Engine::AndroidJavaProxy::Invoke(method, args);
    }
    return {};
}

}  // namespace Kormo::Services
