// Logging on channels (one per area of the framework) and the framework's one
// catch-and-log for failures caught at callback boundaries. Everything goes to
// Engine::Log; informational lines can be switched per channel, warnings and errors
// always print.
#pragma once

#include "engine/core/runtime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Engine {
class RectTransform;
}

namespace Kormo {

namespace Utility {

// The log channels. The value 5 is not a channel; the values are kept as they are
// because they are the indices of the switches.
enum class KormoDebug : std::uint8_t {
    Game = 0,
    ADS = 1,
    Audio = 2,
    Analytics = 3,
    AssetBundles = 4,
    SceneLoader = 6,
    Localization = 7,
};

// The operations on a channel. Switches: 0 = the channel's default, 1 = on, 2 = off.
struct KormoDebugExtensions {
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // One switch per channel value, so the highest value (Localization, 7) has its own.
    static constexpr std::size_t kSwitchCount = static_cast<std::size_t>(KormoDebug::Localization) + 1;

    // Switch 1: true, 2: false, 0: the channel's default (settings flag for Audio and
    // SceneLoader, the editor preference for Analytics, else whether this is a development build).
    static bool IsEnabled(KormoDebug type);
    // Sets the switch to on (1) or off (2).
    static void SetEnabled(KormoDebug type, bool debugLogMode);
    // The raw switch byte (0 default, 1 on, 2 off).
    static std::uint8_t Switch(KormoDebug type);

    // The developer menu's "Debug KORMO" toggle: on when the Game switch is 1; setting it
    // writes 1 (on) or 0 (back to default, not off) into every channel's switch.
    static bool DebugKormo();
    static void SetDebugKormo(bool on);
    // The developer menu's tool: the "Debug KORMO" toggle in the row `parent`.
    static void AddDebugToggleToHiddenMenu(Engine::RectTransform* parent);

    // Info line (tag + message) when the channel is enabled.
    static void Log(KormoDebug type, std::string_view message);
    // Info line: tag + the short type name of `target` + message (no separator).
    template <class T>
    static void Log(KormoDebug type, const T& target, std::string_view message) {
        if (IsEnabled(type)) LogTarget(type, typeid(target), message);
    }
    // Always printed.
    static void Warning(KormoDebug type, std::string_view message);
    static void Error(KormoDebug type, std::string_view message);
    // Exception line of a CatchedException made from tag + message and `e`.
    static void Exception(KormoDebug type, std::string_view message, const std::exception& e);

    // "KORMO " + the channel's name + " ► ".
    static std::string GetTag(KormoDebug type);
    // "<color=#" + color + "><b>" + tag + " ► </b></color>" (the editor's form of a tag).
    static std::string GetColoredTag(std::string_view tag, std::string_view color);
    // The channel's enumerator name ("SceneLoader"); "" for a value that is no channel.
    static std::string_view Name(KormoDebug type);

private:
    static void LogTarget(KormoDebug type, const std::type_info& target, std::string_view message);
};

}  // namespace Utility

// A caught failure with the catching context in front: its message is
// prefix + " " + the failure's type name + " - " + the failure's message.
class CatchedException : public std::exception {
public:
    CatchedException(std::string_view prefix, const std::exception& e);
    const char* what() const noexcept override { return message_.c_str(); }
    // Logs a new CatchedException(prefix, e) at exception level.
    static void Log(std::string_view prefix, const std::exception& e);

private:
    std::string message_;
};

namespace Utils {

// The framework's catch-and-log: logs CatchedException(prefix, e) at exception level.
void LogException(const std::exception& e, std::string_view prefix);
// For a catch (...) block: logs the exception in flight as LogException does; a thrown
// value that is no std::exception is logged as prefix + " unknown exception".
void LogCurrentException(std::string_view prefix);
// The class name without namespaces ("logic_error" for std::logic_error).
std::string TypeName(const std::type_info& type);

}  // namespace Utils

}  // namespace Kormo
