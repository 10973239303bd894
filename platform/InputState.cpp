/*
 * Keeps the keyboard's stick within length 1, so (1, 1) becomes about (0.71, 0.71).
 */
#include "platform/InputState.h"

#include "platform/Math.h"

namespace stackfort {

void InputState::SetKeyboardStick(glm::vec2 stick) {
    keyboardStick_ = math::ClampMagnitude(stick, 1.0f);
}

}  // namespace stackfort
