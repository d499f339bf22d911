// The engine's logging sink: every log line of every layer passes through here.
// Subscribers (the framework's channels, the test overlay, tests) see each line;
// on desktop the line also goes to stderr unless the sink is muted. DeferredLog holds lines
// back until a lock is released.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

enum class LogLevel { Log, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Subscriber = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message) { Write(LogLevel::Log, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
    static void Write(LogLevel level, std::string_view message);

    // Returns a token for Unsubscribe. A subscriber that logs from inside its callback
    // is not called again for that nested line (no recursion).
    static std::uint64_t Subscribe(Subscriber subscriber);
    static void Unsubscribe(std::uint64_t token);

    // stderr output on or off (tests turn it off and read the capture instead).
    static void SetEchoToStderr(bool on);
    // Also append every line to this file ("" closes it).
    static bool SetLogFile(const std::string& path);

    // Capture of every line since the last Reset, for tests and the headless runner.
    static const std::vector<LogEntry>& Captured();
    static void SetCapture(bool on);
    static void ClearCaptured();

    static void Reset();
};

// Log lines gathered under a lock and written by the destructor once the lock is released,
// so that a log subscriber may call back into the code that logged (the overlay reads the
// screen size) without deadlocking. Declare it before the lock guard, so that it outlives it.
class DeferredLog {
public:
    DeferredLog() = default;
    DeferredLog(const DeferredLog&) = delete;
    DeferredLog& operator=(const DeferredLog&) = delete;
    ~DeferredLog();

    void Info(std::string message) { lines.push_back({LogLevel::Log, std::move(message)}); }
    void Warning(std::string message) { lines.push_back({LogLevel::Warning, std::move(message)}); }
    void Error(std::string message) { lines.push_back({LogLevel::Error, std::move(message)}); }

private:
    std::vector<LogEntry> lines;
};

}  // namespace Engine
