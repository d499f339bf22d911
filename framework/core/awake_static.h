// The start-up switch that every guarded start-up hook obeys: its first statement is
// AwakeStatic::Done(typeid(ItsClass)), which ends the hook when the settings turned
// start-up initialization off.
#pragma once

#include <exception>
#include <typeinfo>

namespace Kormo {

struct AwakeStatic {
    // Thrown by Done when the switch is off; the message is "by KORMO Settings.".
    class SkipAwakeStatic : public std::exception {
    public:
        const char* what() const noexcept override { return "by KORMO Settings."; }
    };

    // True until the settings load; then the settings field static_awake_initialization.
    static inline bool enabled = true;

    // Returns when enabled, otherwise throws SkipAwakeStatic. `target` names the caller only.
    static void Done(const std::type_info& target);
};

}  // namespace Kormo
