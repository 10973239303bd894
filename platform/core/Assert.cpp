/*
 * Turns a failed condition into one line on stderr and ends the process, so control never returns
 * to the failed check.
 */
#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace stackfort {

void AssertionFailed(const char* file, int line, const char* condition,
                     const std::string& message) {
    const std::string report = fmt::format("stackfort: assertion failed at {}:{}: {} ({})\n", file,
                                           line, message, condition);
    std::fputs(report.c_str(), stderr);
    // Flushed first because abort need not write out buffered streams.
    std::fflush(stderr);
    std::abort();
}

}  // namespace stackfort
