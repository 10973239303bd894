#pragma once

// Where the simulated mediation's screens put their parts, in screen pixels with the origin at
// the lower left (as pointers arrive). The window draws them there and taps are judged there.

#include <glm/vec2.hpp>

#include "platform/services/AdService.h"

namespace stackfort {

struct AdRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool Contains(glm::vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
    glm::vec2 center() const { return (min + max) * 0.5f; }
};

struct AdLayout {
    explicit AdLayout(glm::vec2 screenSize);

    glm::vec2 screen;
    float unit;  // one pixel of a 1080 x 1920 portrait screen

    AdRect Advert() const { return {{0.0f, 0.0f}, screen}; }
    AdRect CloseButton() const;
    AdRect Banner(BannerPosition position) const;
    AdRect DebuggerPanel() const;
    AdRect DebuggerTestButton() const;
    AdRect DebuggerCloseButton() const;
};

}  // namespace stackfort
