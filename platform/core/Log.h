#pragma once

// The one diagnostics path. Every message the runtime or the game prints goes through here, with
// its level and the object or component that reports it:
//
//   stackfort: warning: Field/SpawnResource: fullResourcePrefab is not set; no node comes back
//
// Messages go to stderr unless a sink is installed; tests install a LogCapture.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace stackfort {

class Component;
class GameObject;

enum class LogLevel { Error, Warning, Info };

std::string_view LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string source;  // "Hero/PlayerController", "Save /path/save.db", or empty
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

// Installs `sink` (nullptr: back to stderr) and returns the one it replaces.
LogSink* SetLogSink(LogSink* sink);
void Log(LogLevel level, std::string_view source, std::string_view message);

// The source of a component's messages: its object's path and its type ("Hero/PlayerController").
std::string LogSource(const Component& component);
std::string LogSource(const GameObject& object);

template <class... A>
void LogError(std::string_view source, fmt::format_string<A...> format, A&&... args) {
    Log(LogLevel::Error, source, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void LogWarning(std::string_view source, fmt::format_string<A...> format, A&&... args) {
    Log(LogLevel::Warning, source, fmt::format(format, std::forward<A>(args)...));
}
template <class... A>
void LogInfo(std::string_view source, fmt::format_string<A...> format, A&&... args) {
    Log(LogLevel::Info, source, fmt::format(format, std::forward<A>(args)...));
}

// Collects every record while it lives (and prints none); restores the previous sink after.
// Safe to read while another thread (the save's checkpointer) reports.
class LogCapture : public LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    // True when some record of `level` contains `text` in its source or message.
    bool Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }
    // How many records of `level` contain `text` in their source or message.
    int Count(LogLevel level, std::string_view text) const;
    void Clear();

private:
    LogSink* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace stackfort
