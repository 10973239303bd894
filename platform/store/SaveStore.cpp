#include "platform/store/SaveStore.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/store/detail/SaveCheckpointer.h"
#include "platform/store/detail/SaveFileLock.h"

// Contents: file names and messages; SaveStore::Database (inspection, schema, loading, writing);
// moving a damaged file aside; SaveStore itself.

namespace stackfort {

namespace fs = std::filesystem;

namespace {

// The documented save format. Values carry their own SQLite type: INTEGER or REAL.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// SQLite keeps these next to the database. A file moved aside takes them along: they belong to
// it, and must not be mistaken for parts of the fresh save.
constexpr const char* kSiblingSuffixes[] = {"-wal", "-shm", "-journal"};

// About two seconds of frames turned away by a lock before the player hears of it.
constexpr int kBusyCommitsBeforeReport = 120;
constexpr auto kQuitWait = std::chrono::seconds(1);

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    std::string name = file.native();
    name += suffix;
    return name;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return home;
    }
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
        return user->pw_dir;
    }
    return ".";
}

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool SameValue(const std::variant<int, float>& a, const std::variant<int, float>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const int* i = std::get_if<int>(&a)) {
        return *i == std::get<int>(b);
    }
    return std::bit_cast<uint32_t>(std::get<float>(a)) ==
           std::bit_cast<uint32_t>(std::get<float>(b));
}

// The verdict on a file before it becomes the game's save.
enum class Verdict { Usable, NotASave, Unopenable };

struct Problem {
    Verdict verdict;
    std::string reason;
};

Problem FromSqlite(sqlite3* db, int rc) {
    return {IsDamage(rc) ? Verdict::NotASave : Verdict::Unopenable, sqlite3_errmsg(db)};
}

// A zero-byte file is not something this game leaves behind as a save: switching a new file to
// WAL mode writes its first page at once. A zero-byte file with a log next to it is left to SQLite.
std::optional<Problem> CheckFileItself(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        return Problem{Verdict::Unopenable, "it is not a regular file"};
    }
    std::error_code noLog;
    const auto logSize = fs::file_size(WithSuffix(file, "-wal"), noLog);
    if (fs::file_size(file, error) == 0 && !error && (noLog || logSize == 0)) {
        return Problem{Verdict::NotASave, "the file is empty"};
    }
    return std::nullopt;
}

// Runs a statement to completion, passing each row to onRow. Returns the SQLite result code.
template <class OnRow>
int ForEachRow(sqlite3* db, const char* sql, OnRow onRow) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        onRow(statement);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

std::optional<Problem> QuickCheck(sqlite3* db) {
    std::vector<std::string> findings;
    const int rc = ForEachRow(db, "PRAGMA quick_check",
                              [&](sqlite3_stmt* row) { findings.push_back(ColumnText(row, 0)); });
    if (rc != SQLITE_OK) {
        return FromSqlite(db, rc);
    }
    if (findings.size() != 1 || findings[0] != "ok") {
        return Problem{Verdict::NotASave,
                       "integrity check: " + (findings.empty() ? "no result" : findings[0])};
    }
    return std::nullopt;
}

// Other tables may share the file; a prefs table with other columns, or a file that has tables
// but no prefs table, belongs to something else.
std::optional<Problem> CheckSchema(sqlite3* db) {
    std::vector<std::string> tables;
    int rc = ForEachRow(db,
                        "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                        [&](sqlite3_stmt* row) { tables.push_back(ColumnText(row, 0)); });
    if (rc != SQLITE_OK) {
        return FromSqlite(db, rc);
    }
    if (std::find(tables.begin(), tables.end(), "prefs") == tables.end()) {
        if (tables.empty()) {
            return std::nullopt;
        }
        return Problem{Verdict::NotASave, "it has tables but no prefs table"};
    }
    // Rows of table_info: cid, name, type, notnull, default, pk.
    std::vector<std::pair<std::string, int>> columns;
    rc = ForEachRow(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* row) {
        columns.emplace_back(ColumnText(row, 1), sqlite3_column_int(row, 5));
    });
    if (rc != SQLITE_OK) {
        return FromSqlite(db, rc);
    }
    const std::vector<std::pair<std::string, int>> expected = {{"key", 1}, {"value", 0}};
    if (columns != expected) {
        return Problem{Verdict::NotASave, "its prefs table has other columns"};
    }
    return std::nullopt;
}

int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int ConfigureJournal(sqlite3* db) {
    std::string mode;
    int rc = ForEachRow(db, "PRAGMA journal_mode = WAL",
                        [&](sqlite3_stmt* row) { mode = ColumnText(row, 0); });
    if (rc == SQLITE_OK && mode != "wal") {
        std::fprintf(stderr, "Save %s: the file system refuses a write-ahead log; using %s.\n",
                     sqlite3_db_filename(db, "main"), mode.c_str());
    }
    // NORMAL in WAL mode never loses a commit to a killed process. The game's connection never
    // checkpoints; SaveCheckpointer does, off the game's thread.
    if (rc == SQLITE_OK) {
        rc = Execute(db, "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0");
    }
    return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SaveStore::Database

class SaveStore::Database {
public:
    struct Opened {
        std::unique_ptr<Database> database;  // null unless the file is usable
        Problem problem;
        Entries entries;
    };

    static Opened Open(const fs::path& file) {
        if (auto problem = CheckFileItself(file)) {
            return {nullptr, *problem, {}};
        }
        auto database = std::unique_ptr<Database>(new Database());
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(file.c_str(), &database->db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            return {nullptr, FromSqlite(database->db_, rc), {}};
        }
        if (sqlite3_db_readonly(database->db_, "main") == 1) {
            return {nullptr, {Verdict::Unopenable, "the file is read-only"}, {}};
        }
        Opened opened{nullptr, {Verdict::Usable, {}}, {}};
        if (auto problem = database->Prepare(opened.entries)) {
            if (problem->verdict == Verdict::NotASave) {
                database->KeepLogOnClose();
            }
            opened.problem = *problem;
            return opened;
        }
        opened.database = std::move(database);
        return opened;
    }

    ~Database() {
        for (sqlite3_stmt* statement : {begin_, upsert_, commit_, rollback_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }

    enum class WriteResult { Written, Busy, Failed };

    // One transaction for all the entries; unless Written, nothing is written. Busy means another
    // connection holds the writer's lock right now; Failed sets error.
    WriteResult Write(const std::vector<Entries::value_type*>& entries, std::string& error) {
        int rc = Step(begin_, error);
        if ((rc & 0xff) == SQLITE_BUSY) {
            return WriteResult::Busy;
        }
        for (auto it = entries.begin(); rc == SQLITE_DONE && it != entries.end(); ++it) {
            Bind(**it);
            rc = Step(upsert_, error);
        }
        if (rc == SQLITE_DONE) {
            rc = Step(commit_, error);
        }
        if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db_)) {
            std::string ignored;
            Step(rollback_, ignored);
        }
        return rc == SQLITE_DONE ? WriteResult::Written : WriteResult::Failed;
    }

    // How long a write waits for another connection's lock before giving up as Busy.
    void WaitWhenBusy(std::chrono::milliseconds wait) {
        sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
    }

private:
    Database() = default;

    std::optional<Problem> Prepare(Entries& entries) {
        if (auto problem = QuickCheck(db_)) {
            return problem;
        }
        if (auto problem = CheckSchema(db_)) {
            return problem;
        }
        int rc = ConfigureJournal(db_);
        if (rc == SQLITE_OK) {
            rc = Execute(db_, kCreateSchema);
        }
        if (rc == SQLITE_OK) {
            rc = Load(entries);
        }
        if (rc == SQLITE_OK) {
            rc = PrepareStatements();
        }
        if (rc != SQLITE_OK) {
            return FromSqlite(db_, rc);
        }
        return std::nullopt;
    }

    int Load(Entries& entries) {
        return ForEachRow(db_, "SELECT key, value FROM prefs", [&](sqlite3_stmt* row) {
            std::string key = ColumnText(row, 0);
            switch (sqlite3_column_type(row, 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 value = sqlite3_column_int64(row, 1);
                    const sqlite3_int64 clamped =
                        std::clamp<sqlite3_int64>(value, INT_MIN, INT_MAX);
                    if (clamped != value) {
                        std::fprintf(stderr,
                                     "Save: key \"%s\" holds %lld, beyond an int; read as %lld.\n",
                                     key.c_str(), static_cast<long long>(value),
                                     static_cast<long long>(clamped));
                    }
                    entries.emplace(std::move(key), Entry{static_cast<int>(clamped)});
                    break;
                }
                case SQLITE_FLOAT:
                    entries.emplace(std::move(key),
                                    Entry{static_cast<float>(sqlite3_column_double(row, 1))});
                    break;
                default:
                    std::fprintf(stderr,
                                 "Save: key \"%s\" holds neither an integer nor a real; ignored.\n",
                                 key.c_str());
                    break;
            }
        });
    }

    int PrepareStatements() {
        int rc = sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db_, "ROLLBACK", -1, &rollback_, nullptr);
        }
        return rc;
    }

    // A damaged file is moved aside as it is: closing must not fold its log into it.
    void KeepLogOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

    void Bind(const Entries::value_type& entry) {
        const std::string& key = entry.first;
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* value = std::get_if<int>(&entry.second.value)) {
            sqlite3_bind_int(upsert_, 2, *value);
        } else {
            sqlite3_bind_double(upsert_, 2, std::get<float>(entry.second.value));
        }
    }

    int Step(sqlite3_stmt* statement, std::string& error) {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
        }
        sqlite3_reset(statement);
        return rc;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Moving a damaged file aside

namespace {

fs::path FreeAsideName(const fs::path& file) {
    const fs::path base = WithSuffix(file, ".corrupt-" + Timestamp());
    fs::path candidate = base;
    std::error_code error;
    for (int n = 2;
         fs::exists(candidate, error) || fs::exists(WithSuffix(candidate, "-wal"), error); ++n) {
        candidate = WithSuffix(base, "-" + std::to_string(n));
    }
    return candidate;
}

// Returns where the file went, or nothing with error set.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
    const fs::path aside = FreeAsideName(file);
    std::error_code code;
    fs::rename(file, aside, code);
    for (const char* suffix : kSiblingSuffixes) {
        const fs::path sibling = WithSuffix(file, suffix);
        if (!code && fs::exists(sibling, code)) {
            fs::rename(sibling, WithSuffix(aside, suffix), code);
        }
    }
    if (code) {
        error = "it could not be moved aside: " + code.message();
        return std::nullopt;
    }
    return aside;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SaveStore

SaveStore::OpenResult SaveStore::Open(const fs::path& file) {
    const auto failure = [&](const std::string& reason) {
        return OpenResult{nullptr, SaveOpenStatus::Failed,
                          fmt::format("The save {} cannot be opened: {}.", file.string(), reason)};
    };
    std::error_code error;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return failure("its folder cannot be created (" + error.message() + ")");
        }
    }
    // Locked before anything looks at the file, so a running game's save is never moved aside.
    auto locked = SaveFileLock::Acquire(WithSuffix(file, ".lock"));
    if (locked.status == SaveFileLock::Status::Busy) {
        return {nullptr, SaveOpenStatus::Busy,
                fmt::format("The save {} is in use by another running Stackfort. Close that game "
                            "first, or start this one with another save file.",
                            file.string())};
    }
    if (locked.status == SaveFileLock::Status::Failed) {
        return failure("its lock file cannot be created (" + locked.error + ")");
    }

    OpenResult result{nullptr, SaveOpenStatus::Ok, {}};
    auto opened = Database::Open(file);
    if (opened.problem.verdict == Verdict::NotASave) {
        std::string moveError;
        const auto aside = MoveAside(file, moveError);
        if (!aside) {
            return failure(opened.problem.reason + ", and " + moveError);
        }
        result.status = SaveOpenStatus::MovedAside;
        result.message = fmt::format(
            "The save {} could not be used ({}). It was moved aside to {} and a fresh save was "
            "started.",
            file.string(), opened.problem.reason, aside->string());
        opened = Database::Open(file);
    }
    if (opened.problem.verdict != Verdict::Usable) {
        return failure(opened.problem.reason);
    }
    result.store.reset(new SaveStore(file, std::move(locked.lock), std::move(opened.database),
                                     std::move(opened.entries)));
    return result;
}

fs::path SaveStore::DefaultPath() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        return fs::path(dataHome) / "stackfort" / "save.db";
    }
    return HomeDirectory() / ".local" / "share" / "stackfort" / "save.db";
}

SaveStore::SaveStore(fs::path path, std::unique_ptr<SaveFileLock> lock,
                     std::unique_ptr<Database> database, Entries entries)
    : path_(std::move(path)),
      lock_(std::move(lock)),
      database_(std::move(database)),
      checkpointer_(std::make_unique<SaveCheckpointer>(path_)),
      entries_(std::move(entries)) {}

SaveStore::~SaveStore() {
    // The checkpoint thread goes first, so its brief lock cannot turn the last commit away; a
    // lock held by another program is waited for a little, as quitting may take a moment.
    checkpointer_.reset();
    database_->WaitWhenBusy(kQuitWait);
    CommitFrame();
    if (HasUncommittedWrites()) {
        std::fprintf(stderr, "Save %s: the last changes could not be written and are lost.\n",
                     path_.c_str());
    }
}

bool SaveStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

std::vector<std::string> SaveStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, entry] : entries_)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

int SaveStore::GetInt(std::string_view key) const {
    const auto it = entries_.find(key);
    const int* value = it == entries_.end() ? nullptr : std::get_if<int>(&it->second.value);
    return value ? *value : 0;
}

float SaveStore::GetFloat(std::string_view key) const {
    const auto it = entries_.find(key);
    const float* value = it == entries_.end() ? nullptr : std::get_if<float>(&it->second.value);
    return value ? *value : 0.0f;
}

void SaveStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void SaveStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        // SQLite turns NaN into NULL, which the save cannot hold. Reported once: a NaN tends to
        // come back every frame.
        if (!nanReported_) {
            nanReported_ = true;
            std::fprintf(stderr,
                         "Save: NaN cannot be saved under \"%.*s\"; the key keeps its value (later "
                         "NaNs are refused silently).\n",
                         static_cast<int>(key.size()), key.data());
        }
        return;
    }
    Set(key, value);
}

void SaveStore::Set(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(key), Entry{value}).first;
    } else if (SameValue(it->second.value, value)) {
        return;
    }
    it->second.value = value;
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
}

void SaveStore::CommitFrame() {
    if (dirty_.empty() || (checkpointer_ && checkpointer_->WritesHeld())) {
        return;
    }
    std::string error;
    switch (database_->Write(dirty_, error)) {
        case Database::WriteResult::Written:
            MarkCommitted();
            break;
        case Database::WriteResult::Busy:
            // Another program writing (or, rarely, the checkpoint thread): the writes wait for
            // the next frame rather than the frame waiting for the lock.
            if (++busyCommits_ >= kBusyCommitsBeforeReport) {
                ReportWriteFailure("the file is locked by another program");
            }
            break;
        case Database::WriteResult::Failed:
            ReportWriteFailure(error);
            break;
    }
}

void SaveStore::MarkCommitted() {
    for (auto* entry : dirty_) {
        entry->second.dirty = false;
    }
    dirty_.clear();
    busyCommits_ = 0;
    if (checkpointer_) {
        checkpointer_->NoteCommit();
    }
    if (writeFailing_) {
        writeFailing_ = false;
        std::fprintf(stderr, "Save %s: written again; no progress was lost.\n", path_.c_str());
    }
}

// Once per run of failures: a full disk would otherwise print a line every frame.
void SaveStore::ReportWriteFailure(const std::string& error) {
    if (writeFailing_) {
        return;
    }
    writeFailing_ = true;
    std::fprintf(stderr,
                 "Save %s: could not write (%s). Progress is kept in memory and written as soon "
                 "as that works again.\n",
                 path_.c_str(), error.c_str());
}

}  // namespace stackfort
