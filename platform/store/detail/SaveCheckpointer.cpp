#include "platform/store/detail/SaveCheckpointer.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sqlite3.h>

#include "platform/core/Log.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

namespace {

// Often enough to keep the log at a few hundred kilobytes while the game writes every frame.
constexpr auto kCheckpointInterval = std::chrono::milliseconds(500);
// The game's writes are held only once a passive pass had this few frames left to copy.
constexpr int kFramesLeftForTheHold = 32;
constexpr int kMostPassivePasses = 8;
// Long enough for the game's commit in flight to finish; the game itself never waits.
constexpr int kLockWaitMilliseconds = 50;

}  // namespace

SaveCheckpointer::SaveCheckpointer(const std::filesystem::path& file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // A connection learns that the file is in WAL mode, and attaches to the log, only when it
    // first reads; until then a checkpoint through it would do nothing.
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db_, kLockWaitMilliseconds) != SQLITE_OK) {
        // The game still works: its connection folds the log back when it closes.
        LogWarning(SaveLogSource(file), "no background checkpoints ({})",
                   db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        LogWarning(SaveLogSource(file), "no background checkpoints ({})", error.what());
    }
}

SaveCheckpointer::~SaveCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    sqlite3_close(db_);
}

void SaveCheckpointer::Run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kCheckpointInterval, [this] { return stopping_; })) {
        if (!logGrew_.exchange(false, std::memory_order_relaxed)) {
            continue;
        }
        lock.unlock();
        Checkpoint();
        lock.lock();
    }
}

void SaveCheckpointer::Checkpoint() {
    int rc = CopyWhileTheGameWrites();
    if (rc == SQLITE_OK) {
        // Copying the rest and restarting the log need the writer's lock. The game holds its
        // writes for that moment instead of meeting the lock; they roll into a later frame.
        // Without this, a game committing with no pause between frames would never let the log
        // start over.
        writesHeld_ = true;
        rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = RestartLog();
        }
        writesHeld_ = false;
    }
    // Busy means another program is writing, reading an old snapshot or checkpointing; the next
    // round catches up.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        ReportFailure();
    } else {
        failing_ = false;
    }
}

// Passive checkpoints never take the writer's lock. Each one meets only what the game wrote
// during the one before, so a few of them leave little for the moment the game's writes are held.
int SaveCheckpointer::CopyWhileTheGameWrites() {
    int copiedBefore = 0;
    for (int pass = 0; pass < kMostPassivePasses; ++pass) {
        int copied = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
        // A restarted log counts from zero again, which ends the passes as well.
        if (rc != SQLITE_OK || copied - copiedBefore <= kFramesLeftForTheHold) {
            return rc;
        }
        copiedBefore = copied;
    }
    return SQLITE_OK;
}

// Once the whole log is in the database, the next write starts the log over and syncs its header
// to disk. Writing here, rather than in the game's next commit, keeps that sync off the game's
// thread. The write stores the user version over itself: one page, no change in content.
int SaveCheckpointer::RestartLog() {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    int version = 0;
    const auto readVersion = [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
    };
    rc = sqlite3_exec(db_, "PRAGMA user_version", readVersion, &version, nullptr);
    if (rc == SQLITE_OK) {
        const std::string rewrite = "PRAGMA user_version = " + std::to_string(version);
        rc = sqlite3_exec(db_, rewrite.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

// Once per run of failures: a full disk would otherwise print a line every round.
void SaveCheckpointer::ReportFailure() {
    if (!failing_) {
        // From the checkpoint thread: the log takes its own lock.
        LogWarning(SaveLogSource(sqlite3_db_filename(db_, "main")),
                   "background checkpoint failed ({})", sqlite3_errmsg(db_));
    }
    failing_ = true;
}

}  // namespace stackfort
