/*
 * Picks the screenshot files whose game time has come and, separately, reads the framebuffer back
 * as an upright image; the two halves share no state.
 */
#include "render/Screenshot.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

namespace stackfort {

ScreenshotSchedule::ScreenshotSchedule(std::vector<ScheduledScreenshot> requests)
    : pending_(std::move(requests)) {
    // Due looks only at the front, so the list must be in time order. A stable sort keeps requests
    // for the same moment in the order given.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
}

std::vector<std::filesystem::path> ScreenshotSchedule::Due(double gameTime) {
    std::vector<std::filesystem::path> due;
    while (!pending_.empty() && pending_.front().atSeconds <= gameTime) {
        due.push_back(pending_.front().file);
        pending_.erase(pending_.begin());
    }
    return due;
}

Image CaptureFramebuffer(int width, int height) {
    Image image(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL's rows start at the bottom.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    // Rows swap from the outside in. With an odd height the middle row stays: height 5 swaps 0
    // with 4 and 1 with 3.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = image.rgba.data() + y * stride;
        uint8_t* bottom = image.rgba.data() + (height - 1 - y) * stride;
        std::memcpy(row.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, row.data(), stride);
    }
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

}  // namespace stackfort
