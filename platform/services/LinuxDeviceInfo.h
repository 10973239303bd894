#pragma once

#include <string>

#include "platform/services/DeviceInfo.h"

namespace stackfort {

// This machine's figures: memory from /proc/meminfo, the processors online; the screen and the
// graphics memory are what the window reports (unknown without one).
class LinuxDeviceInfo : public DeviceInfo {
public:
    DeviceFigures Figures() const override;

    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    void SetGraphicsMemory(int megabytes) { graphicsMemoryMb_ = megabytes; }

private:
    int screenWidth_ = -1;
    int screenHeight_ = -1;
    int graphicsMemoryMb_ = -1;
};

// The "MemTotal" line of a /proc/meminfo text, in megabytes; -1 when there is none.
int MemTotalMegabytes(const std::string& meminfo);

}  // namespace stackfort
