#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace stackfort {

class SaveCheckpointer;
class SaveFileLock;

enum class SaveOpenStatus {
    Ok,          // an existing save, or a fresh one where there was none or only an empty file
    MovedAside,  // the file was not a usable save; it was renamed and a fresh save started
    Busy,        // another running game holds the save
    Failed,      // the file cannot be created or opened at all
};

// One entry of the analytics event log kept beside the progress.
struct LoggedEvent {
    std::string time;  // UTC, ISO 8601
    int wave = 0;
    std::string name;
    std::string parameters;  // a JSON object
};

// The source the store's messages carry in the log: "Save /path/save.db".
std::string SaveLogSource(const std::filesystem::path& file);

// The player's saved progress: integer and float values under case-sensitive keys, in one SQLite
// file. Everything is loaded at open and read from memory; the writes of a frame are buffered and
// committed together by CommitFrame. A crash loses what was set since the last commit that went
// through: normally just the frame in progress, as a commit is put off only while the file is
// briefly locked. Keys are never deleted; setting a key with the other type replaces it with that
// type.
class SaveStore {
public:
    struct OpenResult {
        std::unique_ptr<SaveStore> store;  // null when Busy or Failed
        SaveOpenStatus status;
        std::string message;  // what happened, for the player; empty when Ok
    };

    // Creates parent directories. A fresh save is put in place only once it is complete, so a
    // game killed while starting one leaves no save or a whole one. Holds a lock on the file
    // itself for the store's lifetime, so no other game opens it by any name or link.
    static OpenResult Open(const std::filesystem::path& file);
    // $XDG_DATA_HOME/stackfort/save.db, else ~/.local/share/stackfort/save.db.
    static std::filesystem::path DefaultPath();

    ~SaveStore();  // commits pending writes and closes

    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    bool HasKey(std::string_view key) const;
    // Every key held, sorted; with GetInt and GetFloat, the whole save.
    std::vector<std::string> Keys() const;
    int GetInt(std::string_view key) const;      // absent, or stored as float: 0
    float GetFloat(std::string_view key) const;  // absent, or stored as int: 0.0f
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);  // NaN is refused: SQLite cannot store it

    // The event log: an appended event is written with the frame's commit, in its transaction.
    // A save whose events table cannot take rows keeps its progress and logs no events.
    void AppendEvent(LoggedEvent event);
    // Every event of the save at `file`, oldest first, read without taking the save (a running
    // game may hold it). Nothing, with `error` set, when the file is not there or not readable.
    static std::optional<std::vector<LoggedEvent>> ReadEventLog(const std::filesystem::path& file,
                                                                std::string& error);

    // Writes the frame's changes in one transaction; nothing to do when nothing changed. It never
    // waits for a lock: when the file is briefly locked, or a write fails (disk full), the values
    // stay in memory and the next commit retries them.
    void CommitFrame();
    // True while some value set in memory is not yet in the file.
    bool HasUncommittedWrites() const { return !dirty_.empty() || !events_.empty(); }

    std::filesystem::path Path() const { return path_; }

private:
    class Database;  // the SQLite connection, defined in SaveStore.cpp
    using Value = std::variant<int, float>;
    struct Entry {
        Value value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Entries = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    SaveStore(std::filesystem::path path, std::unique_ptr<SaveFileLock> lock,
              std::unique_ptr<Database> database, Entries entries);
    void Set(std::string_view key, Value value);
    void MarkCommitted();
    void ReportWriteFailure(const std::string& error);

    std::filesystem::path path_;
    // Declared in the order of acquisition, so they are released in reverse: the checkpoint
    // thread stops before the connection closes, and the lock goes last (closing its descriptor
    // earlier would drop SQLite's own locks on the file too).
    std::unique_ptr<SaveFileLock> lock_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<SaveCheckpointer> checkpointer_;
    Entries entries_;
    // Entries changed since the last successful commit; element pointers survive rehashing.
    std::vector<Entries::value_type*> dirty_;
    std::vector<LoggedEvent> events_;  // appended since the last successful commit
    bool eventsDropped_ = false;
    int busyCommits_ = 0;  // commits in a row turned away by another connection's lock
    bool writeFailing_ = false;
    bool nanReported_ = false;
};

}  // namespace stackfort
