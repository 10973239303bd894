#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace stackfort {

// Folds the save's write-ahead log back into the database from a thread of its own, with its own
// connection, so that the game's frame commits only ever append to the log and never sync it to
// disk. Each round copies what it can with PASSIVE checkpoints, which never take the writer's
// lock; then, asking the game to hold its writes for a moment, it copies the little that is left
// and restarts the log itself.
class SaveCheckpointer {
public:
    explicit SaveCheckpointer(const std::filesystem::path& file);
    ~SaveCheckpointer();  // stops and joins the thread

    SaveCheckpointer(const SaveCheckpointer&) = delete;
    SaveCheckpointer& operator=(const SaveCheckpointer&) = delete;

    // Called after each commit; cheap enough for the game's thread (one relaxed store).
    void NoteCommit() { logGrew_.store(true, std::memory_order_relaxed); }
    // True while this thread needs the writer's lock; the game then keeps its writes for later.
    bool WritesHeld() const { return writesHeld_; }

private:
    void Run();
    void Checkpoint();
    int CopyWhileTheGameWrites();
    int RestartLog();
    void ReportFailure();

    sqlite3* db_ = nullptr;
    std::atomic<bool> logGrew_{false};
    std::atomic<bool> writesHeld_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool failing_ = false;
    std::thread thread_;
};

}  // namespace stackfort
