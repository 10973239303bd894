/*
 * Routes each message to the installed sink, or to stderr when there is none, and builds the
 * source paths that messages carry. One global lock covers both switching the sink and writing to
 * it. LogCapture installs itself as the sink on construction, gathers records under its own lock
 * and puts the previous sink back on destruction.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace stackfort {

namespace {

// The save's checkpoint thread reports too, so the sink is switched and written under a lock.
std::mutex gMutex;
// Not owned: an installed sink must stay alive until it is replaced.
LogSink* gSink = nullptr;

void WriteToStderr(const LogRecord& record) {
    std::string line = "stackfort: ";
    line += LogLevelName(record.level);
    line += ": ";
    if (!record.source.empty()) {
        line += record.source;
        line += ": ";
    }
    line += record.message;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
    }
    return "?";
}

LogSink* SetLogSink(LogSink* sink) {
    std::lock_guard lock(gMutex);
    LogSink* previous = gSink;
    gSink = sink;
    return previous;
}

void Log(LogLevel level, std::string_view source, std::string_view message) {
    const LogRecord record{level, std::string(source), std::string(message)};
    // Held during Write, so a sink must not call Log or SetLogSink from there: the mutex is not
    // recursive.
    std::lock_guard lock(gMutex);
    if (gSink) {
        gSink->Write(record);
    } else {
        WriteToStderr(record);
    }
}

std::string LogSource(const GameObject& object) {
    std::string path = object.name();
    // Prepends each ancestor in turn: Hero under Field becomes "Field/Hero".
    for (const Transform* up = object.transform().parent(); up; up = up->parent())
        path = up->gameObject().name() + "/" + path;
    return path;
}

std::string LogSource(const Component& component) {
    return LogSource(component.gameObject()) + "/" + component.type().Name();
}

LogCapture::LogCapture() : previous_(SetLogSink(this)) {}

// Nested captures must end in reverse order of creation, or a sink that is already gone could be
// reinstalled.
LogCapture::~LogCapture() {
    SetLogSink(previous_);
}

void LogCapture::Write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

// Returns a copy, so the caller can walk it while other threads keep reporting.
std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& record : records_) {
        if (record.level != level) continue;
        // A record that matches in both source and message counts once; an empty text matches
        // every record of the level.
        if (record.source.find(text) != std::string::npos ||
            record.message.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace stackfort
