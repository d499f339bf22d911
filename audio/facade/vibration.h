// Short haptic feedback through the vibration plug-in of the Android build, switched on and
// off by the user and remembered in the preference "vibroEnabled" (1 on, the default; 0 off).
// It acts on Android only. A plug-in that is missing or fails turns vibration off until the
// application restarts (state code_invalid). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "audio/controller/audio_controller.h"
#include "engine/core/delegate.h"
#include "engine/core/runtime.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/platform.h"

namespace Kormo {

class Vibration {
public:
    static constexpr std::string_view native_android_class_name =
        "zed.edaduzuvozod.odarevuvuveziza.Vadiverav";
    static constexpr std::string_view settings_enabled = "vibroEnabled";
    static constexpr int code_invalid = -5;
    static constexpr int code_unknown = -1;
    static constexpr int code_disabled = 0;
    static constexpr int code_enabled = 1;
    using EnabledCallback = Engine::Delegate<void(bool)>;

    // Its entry in the audio layer's module table: back to code_unknown, no class, no listeners.
    static Engine::ModuleDef Module();

    // With saving writes the preference and schedules the batched save; the state follows
    // unless the plug-in failed; then the listeners hear the choice.
    static void SetEnabled(bool enabled, bool save_settings = false);
    static bool IsEnabled();
    static void Vibrate(std::int64_t milliseconds);
    static void VibratePattern(const std::vector<std::int64_t>& pattern);
    static void Cancel();
    static bool IsAllowPlatform(Engine::RuntimePlatform platform) {
        return platform == Engine::RuntimePlatform::Android;
    }
    static Audio::Multicast<EnabledCallback>& OnVibroEnabled() { return onVibroEnabled; }
    // One of the four codes.
    static int ValidState() { return valid_state; }

private:
    static void ReadState();
    static void CallNative(std::string_view name, const std::vector<Engine::JavaValue>& args);

    static inline std::unique_ptr<Engine::AndroidJavaClass> native_android_class;
    static inline int valid_state = code_unknown;
    static inline Audio::Multicast<EnabledCallback> onVibroEnabled;
};

}  // namespace Kormo
