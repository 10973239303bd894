#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace stackfort {

// An exclusive flock on a sidecar file, held for the owner's lifetime. The kernel drops it when
// the process dies, so a crashed game never leaves its save locked. Locks belong to the open
// file description, so a second acquisition in the same process is refused as well.
class SaveFileLock {
public:
    enum class Status { Acquired, Busy, Failed };
    struct Result {
        std::unique_ptr<SaveFileLock> lock;
        Status status;
        std::string error;  // empty unless Failed
    };

    static Result Acquire(const std::filesystem::path& file);
    ~SaveFileLock();

    SaveFileLock(const SaveFileLock&) = delete;
    SaveFileLock& operator=(const SaveFileLock&) = delete;

private:
    explicit SaveFileLock(int fd) : fd_(fd) {}

    int fd_;
};

}  // namespace stackfort
