// Logging sink: stderr echo, optional log file, subscribers and a capture buffer.
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace Engine {
namespace {

// Fans each log line out under one lock: to the capture buffer, stderr and the log file, and last
// to the subscribers, so the line is recorded before outside code runs. The state shared by the
// static Log methods sits in one function-local instance, built on first use. The mutex is
// recursive because a subscriber runs with it held and may log, subscribe or unsubscribe from the
// same thread; other threads that write wait until the callbacks finish.
struct Sink {
    std::recursive_mutex mutex;
    std::vector<std::pair<std::uint64_t, Log::Subscriber>> subscribers;
    std::uint64_t nextToken = 1;
    bool echo = true;
    bool capture = false;
    bool inCallback = false;
    std::vector<LogEntry> captured;
    std::FILE* file = nullptr;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log:
            return "Log";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Exception:
            return "Exception";
    }
    return "Log";
}

void Log::Write(LogLevel level, std::string_view message) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    if (sink.capture) sink.captured.push_back({level, std::string(message)});
    if (sink.echo) {
        // The view need not end in a zero byte, so its length is passed as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
    }
    if (sink.file) {
        std::fprintf(sink.file, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
        // Flushing after each line hands it to the system at once, so that it is still in the file
        // if the process dies.
        std::fflush(sink.file);
    }
    // A line logged inside a callback has been captured, echoed and filed by now; only its
    // delivery to subscribers is skipped.
    if (sink.inCallback) return;
    sink.inCallback = true;
    // Copy so that a subscriber may unsubscribe itself while being called.
    auto subscribers = sink.subscribers;
    for (auto& [token, subscriber] : subscribers) {
        try {
            subscriber(level, message);
        } catch (...) {
            // A failing subscriber must not break logging for the others.
        }
    }
    sink.inCallback = false;
}

DeferredLog::~DeferredLog() {
    for (const LogEntry& line : lines) Log::Write(line.level, line.message);
}

std::uint64_t Log::Subscribe(Subscriber subscriber) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    std::uint64_t token = sink.nextToken++;
    sink.subscribers.emplace_back(token, std::move(subscriber));
    return token;
}

void Log::Unsubscribe(std::uint64_t token) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    std::erase_if(sink.subscribers, [token](const auto& entry) { return entry.first == token; });
}

void Log::SetEchoToStderr(bool on) {
    std::lock_guard lock(TheSink().mutex);
    TheSink().echo = on;
}

bool Log::SetLogFile(const std::string& path) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    if (sink.file) {
        std::fclose(sink.file);
        sink.file = nullptr;
    }
    if (path.empty()) return true;
    // Mode "w" empties an existing file here; later lines then add to it. If opening fails, the
    // pointer stays null and Write skips the file.
    sink.file = std::fopen(path.c_str(), "w");
    return sink.file != nullptr;
}

const std::vector<LogEntry>& Log::Captured() {
    return TheSink().captured;
}

void Log::SetCapture(bool on) {
    std::lock_guard lock(TheSink().mutex);
    TheSink().capture = on;
}

void Log::ClearCaptured() {
    std::lock_guard lock(TheSink().mutex);
    TheSink().captured.clear();
}

void Log::Reset() {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.subscribers.clear();
    sink.captured.clear();
    sink.inCallback = false;
}

}  // namespace Engine
