#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <sys/types.h>

namespace stackfort {

// An exclusive flock on the save file itself, held for the owner's lifetime. The lock belongs to
// the file, not to the name it was opened by, so a second game reaching the same save through a
// symlink or a hard link is refused too. The kernel drops it when the process dies, so a crashed
// game never leaves its save locked, and it survives renaming the file.
//
// Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
// included. So the descriptor is closed only after this process's connections to the file, and a
// second acquisition in the same process is refused from a list of the files held here, without
// opening the file at all.
class SaveFileLock {
public:
    enum class Status { Acquired, Busy, Missing, Failed };
    enum class Mode {
        Existing,  // open for reading; Missing when there is no such file
        Create,    // open for writing, created empty when missing
    };
    struct Result {
        std::unique_ptr<SaveFileLock> lock;  // set when Acquired
        Status status;
        std::string error;  // why, when Failed
    };

    static Result Acquire(const std::filesystem::path& file, Mode mode);
    ~SaveFileLock();

    SaveFileLock(const SaveFileLock&) = delete;
    SaveFileLock& operator=(const SaveFileLock&) = delete;

    // Cuts the locked file to zero bytes (Create mode only). Empty on success, else why not.
    std::string Truncate();

private:
    using FileId = std::pair<dev_t, ino_t>;

    SaveFileLock(int fd, FileId id);

    int fd_;
    FileId id_;
};

}  // namespace stackfort
