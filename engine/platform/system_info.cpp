// Linux readings behind system_info.h: the processor count from the standard library, the
// frequency from /proc/cpuinfo, the system from uname and the memory from sysinfo.
#include "engine/platform/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/core/log.h"

namespace Engine {

// Reads the machine's figures from the standard library, /proc and system calls, replacing a
// failed reading with a fixed value. The processor count is raised to 1 because
// hardware_concurrency may return 0.
int SystemInfo::ProcessorCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int SystemInfo::ProcessorFrequency() {
    // Evaluated once and kept, a failed reading included, so the warning appears at most once.
    static const int mhz = [] {
        std::ifstream in("/proc/cpuinfo");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("cpu MHz", 0) != 0) continue;
            const auto colon = line.find(':');
            if (colon == std::string::npos) break;
            // strtod skips the blanks after the colon and the cast drops the fraction: "cpu MHz :
            // 2899.998" gives 2899.
            return static_cast<int>(std::strtod(line.c_str() + colon + 1, nullptr));
        }
        Log::Warning("SystemInfo: the processor frequency is not available on this platform");
        return 0;
    }();
    return mhz;
}

std::string SystemInfo::OperatingSystem() {
    static const std::string name = [] {
        utsname u{};
        if (uname(&u) != 0) return std::string("Unknown");
        return std::string(u.sysname) + " " + u.release;
    }();
    return name;
}

int SystemInfo::SystemMemorySize() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening before the multiplication avoids overflow
    // where long has 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int>(bytes / (1024ull * 1024ull));
}

int SystemInfo::GraphicsMemorySize() {
    return 0;
}

}  // namespace Engine
