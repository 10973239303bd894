#include "platform/store/detail/SaveFileLock.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stackfort {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// A name may pass to another file between opening and locking (another game moving a damaged
// save aside, or putting a fresh one in place); then the lock is taken again on the new file.
constexpr int kAttempts = 3;

std::mutex gHeldMutex;
std::set<FileId> gHeld;  // the files this process holds locks on

FileId IdOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

bool HeldHere(const FileId& id) {
    std::lock_guard lock(gHeldMutex);
    return gHeld.contains(id);
}

int LockNow(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace

SaveFileLock::Result SaveFileLock::Acquire(const std::filesystem::path& file, Mode mode) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat named {};
        if (::stat(file.c_str(), &named) == 0 && HeldHere(IdOf(named))) {
            return {nullptr, Status::Busy, {}};
        }
        // Non-blocking, so that a pipe put in the file's place cannot hang the open.
        const int flags = (mode == Mode::Create ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK;
        const int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOENT && mode == Mode::Existing) {
                return {nullptr, Status::Missing, {}};
            }
            return {nullptr, Status::Failed, std::strerror(errno)};
        }
        if (const int error = LockNow(fd); error != 0) {
            ::close(fd);
            if (error == EWOULDBLOCK) {
                return {nullptr, Status::Busy, {}};
            }
            return {nullptr, Status::Failed, std::strerror(error)};
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 &&
            IdOf(named) == IdOf(opened)) {
            if (!S_ISREG(opened.st_mode)) {
                ::close(fd);
                return {nullptr, Status::Failed, "not a regular file"};
            }
            return {std::unique_ptr<SaveFileLock>(new SaveFileLock(fd, IdOf(opened))),
                    Status::Acquired,
                    {}};
        }
        ::close(fd);
    }
    return {nullptr, Status::Busy, {}};
}

SaveFileLock::SaveFileLock(int fd, FileId id) : fd_(fd), id_(id) {
    std::lock_guard lock(gHeldMutex);
    gHeld.insert(id_);
}

SaveFileLock::~SaveFileLock() {
    {
        std::lock_guard lock(gHeldMutex);
        gHeld.erase(id_);
    }
    // Closing the only descriptor of the open file description releases the lock.
    ::close(fd_);
}

std::string SaveFileLock::Truncate() {
    return ::ftruncate(fd_, 0) == 0 ? std::string() : std::strerror(errno);
}

}  // namespace stackfort
