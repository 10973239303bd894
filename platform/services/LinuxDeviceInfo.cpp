/*
 * Joins memory and processor counts read afresh on each call to the screen and graphics figures
 * last stored through the setters.
 */
#include "platform/services/LinuxDeviceInfo.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace stackfort {

int MemTotalMegabytes(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        long long kilobytes = 0;
        // The line counts units of 1024 bytes, so 16384000 kB gives 16000 megabytes.
        if (std::sscanf(line.c_str(), "MemTotal: %lld kB", &kilobytes) == 1 && kilobytes >= 0)
            return static_cast<int>(kilobytes / 1024);
    }
    return -1;
}

DeviceFigures LinuxDeviceInfo::Figures() const {
    // If this cannot be opened, the text stays empty and the memory figure is -1.
    std::ifstream file("/proc/meminfo");
    std::stringstream text;
    text << file.rdbuf();
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return {MemTotalMegabytes(text.str()), graphicsMemoryMb_,
            processors > 0 ? static_cast<int>(processors) : -1, screenWidth_, screenHeight_};
}

}  // namespace stackfort
