#pragma once

#include <glm/vec2.hpp>

namespace stackfort {

// An axis-aligned rectangle: its lowest corner and its size. In screen and canvas space the
// lowest corner is the lower left (Y up); in the overlay it is the upper left (Y down).
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    // Edges included, so a point on the border of two touching rectangles hits both.
    bool Contains(glm::vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x &&
               point.y <= min.y + size.y;
    }
    UiRect Scaled(float factor) const { return {min * factor, size * factor}; }
    bool operator==(const UiRect&) const = default;
};

}  // namespace stackfort
