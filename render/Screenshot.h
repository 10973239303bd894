#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "render/Image.h"

namespace stackfort {

struct ScheduledScreenshot {
    std::filesystem::path file;
    double atSeconds = 0.0;  // game time
};

// Which screenshots are due: each once, at the first frame whose game time has reached its
// moment (so several can fall on one frame).
class ScreenshotSchedule {
public:
    explicit ScreenshotSchedule(std::vector<ScheduledScreenshot> requests);

    // The files due at `gameTime`, in request order; each is returned only once.
    std::vector<std::filesystem::path> Due(double gameTime);

private:
    std::vector<ScheduledScreenshot> pending_;
};

// The bound framebuffer's colour, read before the frame is presented, as an opaque picture
// with rows from the top. Needs a current OpenGL context.
Image CaptureFramebuffer(int width, int height);

}  // namespace stackfort
