// What the device says of itself, for the developer menu's build information: the engine's
// name and version, the processor count and frequency, the operating system, and the sizes
// of system and graphics memory. A figure the system does not give reads 0.
#pragma once

#include <string>
#include <string_view>

namespace Engine {

struct SystemInfo {
    static constexpr std::string_view kEngineName = "Professions Engine";
    static constexpr std::string_view kEngineVersion = "1.0";

    // Logical processors; at least 1.
    static int ProcessorCount();
    // MHz of the first processor; 0 when unknown.
    static int ProcessorFrequency();
    // The system's name and release ("Linux 6.1.0-18-amd64").
    static std::string OperatingSystem();
    // Megabytes of system memory; 0 when unknown.
    static int SystemMemorySize();
    // Megabytes of graphics memory; 0: the desktop renderer does not report it.
    static int GraphicsMemorySize();
};

}  // namespace Engine
