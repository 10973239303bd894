/*
 * Records textured quads in call order, each with its own copy of the matrix and texture name, so
 * later changes to either leave it untouched.
 */
#include "platform/ui/Overlay.h"

namespace stackfort {

void Overlay::DrawTexture(const UiRect& rect, std::string_view texture, glm::vec4 colour) {
    DrawTexture(matrix_, rect, texture, colour);
}

void Overlay::DrawTexture(const glm::mat4& matrix, const UiRect& rect, std::string_view texture,
                          glm::vec4 colour) {
    draws_.push_back(OverlayDraw{matrix, rect, std::string(texture), colour});
}

void Overlay::Clear() {
    draws_.clear();
    matrix_ = glm::mat4(1.0f);
}

}  // namespace stackfort
