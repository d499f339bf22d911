// The log lines of the scene loader and its transitions, all on the SceneLoader channel.
// Internal to framework/scenes: included by its sources only, never by a public header.
#pragma once

#include <exception>
#include <stdexcept>
#include <string_view>

#include "framework/core/debug.h"

namespace Kormo::SceneManagement::detail {

inline void Log(std::string_view message) {
    Utility::KormoDebugExtensions::Log(Utility::KormoDebug::SceneLoader, message);
}

inline void Error(std::string_view message) {
    Utility::KormoDebugExtensions::Error(Utility::KormoDebug::SceneLoader, message);
}

// Logs the failure in flight as an exception with `message`; call it inside a catch block.
inline void LogCaught(std::string_view message) {
    try {
        throw;
    } catch (const std::exception& e) {
        Utility::KormoDebugExtensions::Exception(Utility::KormoDebug::SceneLoader, message, e);
    } catch (...) {
        Utility::KormoDebugExtensions::Exception(Utility::KormoDebug::SceneLoader, message,
                                                 std::runtime_error("unknown exception"));
    }
}

}  // namespace Kormo::SceneManagement::detail
