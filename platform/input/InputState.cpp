/*
 * Limits the stick to length 1 on writing, so readers needn't.
 */
#include "platform/input/InputState.h"

#include "platform/core/Math.h"

namespace stackfort {

void InputState::SetKeyboardStick(glm::vec2 stick) {
    keyboardStick_ = math::ClampMagnitude(stick, 1.0f);
}

}  // namespace stackfort
