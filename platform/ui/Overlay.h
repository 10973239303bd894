#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/UiRect.h"

namespace stackfort {

// One textured quad of the immediate-mode overlay: `rect` (in overlay pixels) mapped through
// `matrix`, the texture tinted by `colour` and alpha-blended.
struct OverlayDraw {
    glm::mat4 matrix{1.0f};
    UiRect rect;
    std::string texture;
    glm::vec4 colour{1.0f};
};

// The draw interface of the overlay pass, drawn on top of everything. Coordinates are screen
// pixels with the origin at the upper left and Y down (a rect's min is its upper-left corner).
// Every draw is recorded; the windowed frontend replays the list after the frame, headless runs
// and tests read it.
class Overlay {
public:
    glm::vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(glm::vec2 size) { screenSize_ = size; }

    // The transform applied by DrawTexture(rect, ...); identity at the start of each callback.
    const glm::mat4& matrix() const { return matrix_; }
    void SetMatrix(const glm::mat4& matrix) { matrix_ = matrix; }

    void DrawTexture(const UiRect& rect, std::string_view texture,
                     glm::vec4 colour = glm::vec4(1.0f));
    void DrawTexture(const glm::mat4& matrix, const UiRect& rect, std::string_view texture,
                     glm::vec4 colour = glm::vec4(1.0f));

    // This frame's draws, in order.
    const std::vector<OverlayDraw>& draws() const { return draws_; }
    void Clear();

private:
    glm::vec2 screenSize_{1080.0f, 1920.0f};
    glm::mat4 matrix_{1.0f};
    std::vector<OverlayDraw> draws_;
};

}  // namespace stackfort
