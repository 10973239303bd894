#include "platform/store/SaveStore.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/store/detail/SaveCheckpointer.h"
#include "platform/store/detail/SaveFileLock.h"
#include "platform/store/detail/SaveSchema.h"
#include "platform/store/detail/SqliteRows.h"

// Contents: file names and messages; the schema check; SaveStore::Database (inspection, loading,
// writing); claiming the file (the lock, starting a fresh save); moving a damaged file aside;
// SaveStore itself.

namespace stackfort {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

constexpr const char* kInsertEvent =
    "INSERT OR IGNORE INTO events(time, wave, name, parameters) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kSelectEvents = "SELECT time, wave, name, parameters FROM events ORDER BY id";
// Events held in memory while commits fail; beyond this the newest are dropped.
constexpr size_t kMostPendingEvents = 10000;

// SQLite keeps these next to the database. A file moved aside takes them along: they belong to
// it, and must not be mistaken for parts of the fresh save.
constexpr const char* kSiblingSuffixes[] = {"-wal", "-shm", "-journal"};
// A write-ahead log this long holds its header and no frame.
constexpr uintmax_t kLogHeaderBytes = 32;
// Each look finds the save in another state only when another game or program changes it.
constexpr int kClaimAttempts = 3;
constexpr int kMostLinkHops = 40;  // as the kernel allows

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

// An empty file whose log holds no frame is taken for no save at all before the file gets here
// (ClaimSave). One whose log holds frames is not what this game leaves behind, and SQLite would
// drop that log; it is kept aside instead.
std::optional<Problem> CheckFileItself(const fs::path& file) {
    std::error_code error;
    if (fs::file_size(file, error) == 0 && !error) {
        return Problem{Verdict::NotASave, "the file is empty but its log is not"};
    }
    return std::nullopt;
}

// The full check, indexes against their tables included: a quick check passes a save whose key
// index has lost rows. The save is small enough for this at every start.
std::optional<Problem> CheckIntegrity(sqlite3* db) {
    std::vector<std::string> findings;
    const int rc = ForEachRow(db, "PRAGMA integrity_check",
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

std::optional<Problem> CheckSchema(sqlite3* db) {
    std::string reason;
    if (const int rc = CheckSaveSchema(db, reason); rc != SQLITE_OK) {
        return FromSqlite(db, rc);
    }
    if (!reason.empty()) {
        return Problem{Verdict::NotASave, reason};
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
        LogWarning(SaveLogSource(sqlite3_db_filename(db, "main")),
                   "the file system refuses a write-ahead log; using {}", mode);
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
        // Never created here: a fresh save is put in place whole (StartFreshSave).
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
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
        for (sqlite3_stmt* statement : {begin_, upsert_, insertEvent_, commit_, rollback_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }

    enum class WriteResult { Written, Busy, Failed };

    // One transaction for all the entries; unless Written, nothing is written. Busy means another
    // connection holds the writer's lock right now; Failed sets error.
    WriteResult Write(const std::vector<Entries::value_type*>& entries,
                      const std::vector<LoggedEvent>& events, std::string& error) {
        int rc = Step(begin_, error);
        if ((rc & 0xff) == SQLITE_BUSY) {
            return WriteResult::Busy;
        }
        for (auto it = entries.begin(); rc == SQLITE_DONE && it != entries.end(); ++it) {
            Bind(**it);
            rc = Step(upsert_, error);
        }
        // Inside the transaction, so making the table never waits for a lock.
        if (rc == SQLITE_DONE && !events.empty()) {
            PrepareEventLog();
        }
        for (auto it = events.begin(); insertEvent_ && rc == SQLITE_DONE && it != events.end();
             ++it) {
            BindEvent(*it);
            rc = Step(insertEvent_, error);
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

    bool EventLogRefused() const { return eventLogRefused_; }

    // How long a write waits for another connection's lock before giving up as Busy.
    void WaitWhenBusy(std::chrono::milliseconds wait) {
        sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
    }

private:
    Database() = default;

    std::optional<Problem> Prepare(Entries& entries) {
        if (auto problem = CheckIntegrity(db_)) {
            return problem;
        }
        if (auto problem = CheckSchema(db_)) {
            return problem;
        }
        int rc = ConfigureJournal(db_);
        if (rc == SQLITE_OK) {
            rc = Execute(db_, kCreatePrefsTable);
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

    // Made with the first event, so a save that never logs one keeps the plain layout. The
    // progress does not depend on the log: a table another program shaped otherwise only turns
    // the log off.
    void PrepareEventLog() {
        if (insertEvent_ || eventLogRefused_) {
            return;
        }
        int rc = Execute(db_, kCreateEventsTable);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db_, kInsertEvent, -1, SQLITE_PREPARE_PERSISTENT, &insertEvent_,
                                    nullptr);
        }
        if (rc != SQLITE_OK) {
            LogWarning(SaveLogSource(sqlite3_db_filename(db_, "main")),
                       "its events table cannot take events ({}); no events are logged",
                       sqlite3_errmsg(db_));
            sqlite3_finalize(insertEvent_);
            insertEvent_ = nullptr;
            eventLogRefused_ = true;
        }
    }

    int Load(Entries& entries) {
        const std::string source = SaveLogSource(sqlite3_db_filename(db_, "main"));
        return ForEachRow(db_, "SELECT key, value FROM prefs", [&](sqlite3_stmt* row) {
            std::string key = ColumnText(row, 0);
            switch (sqlite3_column_type(row, 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 value = sqlite3_column_int64(row, 1);
                    const sqlite3_int64 clamped =
                        std::clamp<sqlite3_int64>(value, INT_MIN, INT_MAX);
                    if (clamped != value) {
                        LogWarning(source, "key \"{}\" holds {}, beyond an int; read as {}", key,
                                   value, clamped);
                    }
                    entries.emplace(std::move(key), Entry{static_cast<int>(clamped)});
                    break;
                }
                case SQLITE_FLOAT:
                    entries.emplace(std::move(key),
                                    Entry{static_cast<float>(sqlite3_column_double(row, 1))});
                    break;
                default:
                    LogWarning(source, "key \"{}\" holds neither an integer nor a real; ignored",
                               key);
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

    void BindEvent(const LoggedEvent& event) {
        sqlite3_bind_text(insertEvent_, 1, event.time.data(), static_cast<int>(event.time.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int(insertEvent_, 2, event.wave);
        sqlite3_bind_text(insertEvent_, 3, event.name.data(), static_cast<int>(event.name.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insertEvent_, 4, event.parameters.data(),
                          static_cast<int>(event.parameters.size()), SQLITE_STATIC);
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
    sqlite3_stmt* insertEvent_ = nullptr;  // null until the first event, or while the log is off
    bool eventLogRefused_ = false;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Claiming the file: the lock, and a fresh save where there is none

namespace {

// What Open holds once it may look at the file.
struct Claim {
    std::unique_ptr<SaveFileLock> lock;  // on the file now under the save's name, when Acquired
    SaveFileLock::Status status;         // Acquired, Busy or Failed
    std::string reason;                  // when Failed
};

void RemoveSiblings(const fs::path& file) {
    std::error_code ignored;
    for (const char* suffix : kSiblingSuffixes) {
        fs::remove(WithSuffix(file, suffix), ignored);
    }
}

// An empty file whose log holds no frame has no progress in it: it is what a game killed while
// it created its save used to leave. A journal beside it holds nothing either, as an empty
// database has no page to restore.
bool HoldsNothing(const fs::path& file) {
    std::error_code error;
    if (fs::file_size(file, error) != 0 || error) {
        return false;
    }
    const uintmax_t log = fs::file_size(WithSuffix(file, "-wal"), error);
    return error || log <= kLogHeaderBytes;
}

// The table goes in with a rollback journal, which syncs the file at the commit; only then does
// the file switch to a write-ahead log. Empty on success, else why not.
std::string BuildEmptySave(const fs::path& file) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        rc = Execute(db, kCreatePrefsTable);
    }
    if (rc == SQLITE_OK) {
        rc = Execute(db, "PRAGMA journal_mode = WAL");
    }
    std::string error = rc == SQLITE_OK ? "" : db ? sqlite3_errmsg(db) : "out of memory";
    if (sqlite3_close(db) != SQLITE_OK && error.empty()) {
        error = "it could not be closed";
    }
    return error;
}

// A fresh save is built under a name of its own beside the save and renamed into place whole, so
// a game killed meanwhile leaves no save rather than part of one. The builder holds the lock on
// it throughout, and keeps it once it is the save. Nothing when a file appeared under the save's
// name meanwhile: the caller looks again.
std::optional<Claim> StartFreshSave(const fs::path& file) {
    const fs::path building = WithSuffix(file, ".new");
    auto locked = SaveFileLock::Acquire(building, SaveFileLock::Mode::Create);
    if (locked.status != SaveFileLock::Status::Acquired) {
        return Claim{nullptr, locked.status,
                     "a fresh save cannot be created in its folder (" + locked.error + ")"};
    }
    // No game puts a save in place without this lock; only another program could have.
    std::error_code error;
    if (fs::exists(file, error) || error) {
        return std::nullopt;
    }
    // Whatever lies under the building name was left by a game killed while it built.
    RemoveSiblings(building);
    std::string reason = locked.lock->Truncate();
    if (reason.empty()) {
        reason = BuildEmptySave(building);
    }
    if (reason.empty()) {
        // Logs left beside a missing save would be replayed into the fresh one; SQLite itself
        // drops them for a file with no pages.
        RemoveSiblings(file);
        fs::rename(building, file, error);
        reason = error ? error.message() : "";
    }
    if (!reason.empty()) {
        fs::remove(building, error);
        RemoveSiblings(building);
        return Claim{nullptr, SaveFileLock::Status::Failed,
                     "a fresh save cannot be created in its folder (" + reason + ")"};
    }
    return Claim{std::move(locked.lock), SaveFileLock::Status::Acquired, {}};
}

// Locks the save, starting a fresh one first when there is none, or only an empty file. Locked
// before anything looks at the file, so a running game's save is never moved aside.
Claim ClaimSave(const fs::path& file) {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        auto locked = SaveFileLock::Acquire(file, SaveFileLock::Mode::Existing);
        if (locked.status == SaveFileLock::Status::Failed) {
            return {nullptr, locked.status, "it cannot be locked (" + locked.error + ")"};
        }
        if (locked.status == SaveFileLock::Status::Busy) {
            return {nullptr, locked.status, {}};
        }
        if (locked.status == SaveFileLock::Status::Acquired) {
            if (!HoldsNothing(file)) {
                return {std::move(locked.lock), locked.status, {}};
            }
            if (std::error_code error; !fs::remove(file, error)) {
                return {nullptr, SaveFileLock::Status::Failed,
                        "it is empty and cannot be replaced (" + error.message() + ")"};
            }
        }
        if (auto fresh = StartFreshSave(file)) {
            return std::move(*fresh);
        }
    }
    return {nullptr, SaveFileLock::Status::Busy, {}};
}

}  // namespace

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

std::string SaveLogSource(const fs::path& file) {
    return "Save " + file.string();
}

namespace {

SaveStore::OpenResult Failure(const fs::path& file, const std::string& reason) {
    return {nullptr, SaveOpenStatus::Failed,
            fmt::format("The save {} cannot be opened: {}.", file.string(), reason)};
}

SaveStore::OpenResult Refusal(const fs::path& file, const Claim& claim) {
    if (claim.status == SaveFileLock::Status::Busy) {
        return {nullptr, SaveOpenStatus::Busy,
                fmt::format("The save {} is in use by another running Stackfort. Close that game "
                            "first, or start this one with another save file.",
                            file.string())};
    }
    return Failure(file, claim.reason);
}

// Where a chain of symlinks ends, even at a missing file: a fresh save is built, and a damaged one
// moved aside, beside the file itself, and the link stays a link.
fs::path FollowLinks(fs::path file) {
    std::error_code error;
    for (int hop = 0; hop < kMostLinkHops && fs::is_symlink(file, error); ++hop) {
        const fs::path target = fs::read_symlink(file, error);
        if (error) {
            break;
        }
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

}  // namespace

SaveStore::OpenResult SaveStore::Open(const fs::path& name) {
    const fs::path file = FollowLinks(name);
    std::error_code error;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return Failure(name, "its folder cannot be created (" + error.message() + ")");
        }
    }
    Claim claim = ClaimSave(file);
    if (!claim.lock) {
        return Refusal(name, claim);
    }

    OpenResult result{nullptr, SaveOpenStatus::Ok, {}};
    auto opened = Database::Open(file);
    if (opened.problem.verdict == Verdict::NotASave) {
        std::string moveError;
        const auto aside = MoveAside(file, moveError);
        if (!aside) {
            return Failure(name, opened.problem.reason + ", and " + moveError);
        }
        result.status = SaveOpenStatus::MovedAside;
        result.message = fmt::format(
            "The save {} could not be used ({}). It was moved aside to {} and a fresh save was "
            "started.",
            name.string(), opened.problem.reason, aside->string());
        claim = ClaimSave(file);
        if (!claim.lock) {
            return Refusal(name, claim);
        }
        opened = Database::Open(file);
    }
    if (opened.problem.verdict != Verdict::Usable) {
        return Failure(name, opened.problem.reason);
    }
    result.store.reset(new SaveStore(name, std::move(claim.lock), std::move(opened.database),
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
        LogError(SaveLogSource(path_), "the last changes could not be written and are lost");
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
            LogError(SaveLogSource(path_),
                     "NaN cannot be saved under \"{}\"; the key keeps its value (later NaNs are "
                     "refused silently)",
                     key);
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

void SaveStore::AppendEvent(LoggedEvent event) {
    if (database_->EventLogRefused()) {
        return;
    }
    if (events_.size() >= kMostPendingEvents) {
        if (!eventsDropped_) {
            eventsDropped_ = true;
            LogWarning(SaveLogSource(path_),
                       "too many events wait for the file; new ones are lost");
        }
        return;
    }
    events_.push_back(std::move(event));
}

std::optional<std::vector<LoggedEvent>> SaveStore::ReadEventLog(const fs::path& file,
                                                                std::string& error) {
    std::error_code missing;
    if (!fs::is_regular_file(file, missing)) {
        error = "there is no save at " + file.string();
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::vector<LoggedEvent> events;
    bool hasTable = false;
    if (rc == SQLITE_OK) {
        rc = ForEachRow(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'events'",
                        [&](sqlite3_stmt*) { hasTable = true; });
    }
    if (rc == SQLITE_OK && hasTable) {
        rc = ForEachRow(db, kSelectEvents, [&](sqlite3_stmt* row) {
            events.push_back({ColumnText(row, 0), sqlite3_column_int(row, 1), ColumnText(row, 2),
                              ColumnText(row, 3)});
        });
    }
    if (rc != SQLITE_OK) {
        error = fmt::format("the save {} cannot be read: {}", file.string(),
                            db ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    return events;
}

void SaveStore::CommitFrame() {
    if ((dirty_.empty() && events_.empty()) || (checkpointer_ && checkpointer_->WritesHeld())) {
        return;
    }
    std::string error;
    switch (database_->Write(dirty_, events_, error)) {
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
    events_.clear();
    eventsDropped_ = false;
    busyCommits_ = 0;
    if (checkpointer_) {
        checkpointer_->NoteCommit();
    }
    if (writeFailing_) {
        writeFailing_ = false;
        LogInfo(SaveLogSource(path_), "written again; no progress was lost");
    }
}

// Once per run of failures: a full disk would otherwise print a line every frame.
void SaveStore::ReportWriteFailure(const std::string& error) {
    if (writeFailing_) {
        return;
    }
    writeFailing_ = true;
    LogError(SaveLogSource(path_),
             "could not write ({}). Progress is kept in memory and written as soon as that works "
             "again",
             error);
}

}  // namespace stackfort
