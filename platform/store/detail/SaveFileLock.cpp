#include "platform/store/detail/SaveFileLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace stackfort {

SaveFileLock::Result SaveFileLock::Acquire(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {nullptr, Status::Failed, std::strerror(errno)};
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return {nullptr, Status::Busy, {}};
        }
        return {nullptr, Status::Failed, std::strerror(error)};
    }
    return {std::unique_ptr<SaveFileLock>(new SaveFileLock(fd)), Status::Acquired, {}};
}

SaveFileLock::~SaveFileLock() {
    // Closing the only descriptor of the open file description releases the lock.
    ::close(fd_);
}

}  // namespace stackfort
