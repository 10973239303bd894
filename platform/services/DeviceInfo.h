#pragma once

namespace stackfort {

// What the device is, as far as the platform can tell; a figure it cannot tell is -1.
struct DeviceFigures {
    int systemMemoryMb = -1;
    int graphicsMemoryMb = -1;
    int processorCount = -1;
    int screenWidth = -1;  // the current resolution, in pixels
    int screenHeight = -1;
};

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual DeviceFigures Figures() const = 0;
};

}  // namespace stackfort
