#pragma once

#include <glm/vec2.hpp>

#include "platform/core/SceneSystem.h"

namespace stackfort {

class Scene;

// What the input devices other than the touch screen say this frame, for the game to read.
// The windowed frontend writes it at the start of each frame; headless runs leave it at rest.
class InputState : public SceneSystem {
public:
    explicit InputState(Scene&) {}

    // The keyboard (WASD / arrows) and a game controller's left stick as one joystick value:
    // right is +x, up is +y, length at most 1.
    glm::vec2 KeyboardStick() const { return keyboardStick_; }
    void SetKeyboardStick(glm::vec2 stick);
    // A keyboard is at hand (a desktop window), so hints can name its keys.
    bool HasKeyboard() const { return hasKeyboard_; }
    void SetHasKeyboard(bool hasKeyboard) { hasKeyboard_ = hasKeyboard; }

private:
    glm::vec2 keyboardStick_{0.0f};
    bool hasKeyboard_ = false;
};

}  // namespace stackfort
