/*
 * Checks the address, starts the opener as a child process and returns without waiting for it to
 * finish. True therefore means that the program was started, not that a page opened.
 */
#include "platform/services/SpawnUrlOpener.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/core/Log.h"

extern char** environ;

namespace stackfort {

bool IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.front() == '-') return false;
    for (const char c : url) {
        // Where char is signed, the bytes of non-ASCII text are negative and would count as
        // control characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool SpawnUrlOpener::Open(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        LogWarning("url", "refused to open \"{}\"", url);
        return false;
    }
    std::string address(url);
    char* argv[] = {program_.data(), address.data(), nullptr};
    pid_t child = 0;
    // Returns its error number directly instead of setting errno.
    const int error = posix_spawnp(&child, program_.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        LogWarning("url", "cannot start {} to open {}: {}", program_, address,
                   std::strerror(error));
        return false;
    }
    // The opener may take a while (a browser starting); it is reaped aside so no zombie stays.
    std::thread([child] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace stackfort
