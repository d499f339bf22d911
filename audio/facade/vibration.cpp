// The vibration switch and the plug-in calls.
#include "audio/facade/vibration.h"

#include <exception>
#include <string>

#include "engine/core/prefs.h"
#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"

namespace Kormo {

// Going back to code_unknown, not to code_enabled, makes the next use read the stored choice
// again. Dropping the class makes the next call look it up anew.
Engine::ModuleDef Vibration::Module() {
    return {.name = "audio.vibration", .reset = [] {
                native_android_class.reset();
                valid_state = code_unknown;
                onVibroEnabled = {};
            }};
}

void Vibration::ReadState() {
    // A state once known is kept, code_invalid included.
    if (valid_state != code_unknown) return;
    // Only a stored 1 means on: a missing key takes the default 1, while 0 or 2 gives
    // code_disabled.
    valid_state = Engine::PlayerPrefs::GetInt(settings_enabled, code_enabled) == code_enabled ? code_enabled
                                                                                              : code_disabled;
}

void Vibration::SetEnabled(bool enabled, bool save_settings) {
    if (save_settings) {
        Engine::PlayerPrefs::SetInt(settings_enabled, enabled ? 1 : 0);
        NextFrameCall::SavePrefs();
    }
    // Replacing code_unknown here also keeps ReadState from overriding an unsaved choice with the
    // stored one.
    if (valid_state != code_invalid) valid_state = enabled ? code_enabled : code_disabled;
    // Runs after the state change, so a listener that asks IsEnabled gets the new answer. An
    // exception is logged and does not reach the caller.
    try {
        onVibroEnabled(enabled);
    } catch (const std::exception& e) {
        Utils::LogException(e, "Vibration");
    }
}

bool Vibration::IsEnabled() {
    ReadState();
    return valid_state == code_enabled;
}

void Vibration::Vibrate(std::int64_t milliseconds) {
    CallNative("Vibrate", {milliseconds});
}

void Vibration::VibratePattern(const std::vector<std::int64_t>& pattern) {
    CallNative("VibratePattern", {pattern});
}

void Vibration::Cancel() {
    CallNative("Stop", {});
}

void Vibration::CallNative(std::string_view name, const std::vector<Engine::JavaValue>& args) {
    // Comes before ReadState, so off Android a call leaves the state unread.
    if (!IsAllowPlatform(Engine::Platform::Current())) return;
    ReadState();
    if (valid_state != code_enabled) return;
    try {
        if (!native_android_class)
            native_android_class = std::make_unique<Engine::AndroidJavaClass>(native_android_class_name);
        // No class behind the object: vibration goes off without a log entry.
        if (!native_android_class->GetRawClass()) {
            valid_state = code_invalid;
            return;
        }
        native_android_class->CallStatic(name, args);
    } catch (const std::exception& e) {
        Utils::LogException(e,
                            "Vibration: " + std::string(native_android_class_name) + " class not found!\n");
        valid_state = code_invalid;
    }
}

}  // namespace Kormo
