#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/UiSystem.h"

union SDL_Event;

namespace stackfort {

// A press, move or release for the user interface, in drawable pixels from the lower left.
struct PointerInput {
    int id = 0;
    glm::vec2 position{0.0f};
    PointerPhase phase = PointerPhase::Down;
};

// Turns SDL's input events into what the game reads: touches and the left mouse button as
// pointers (the mouse is pointer -1, fingers 0, 1, ... in the order they land), and WASD / the
// arrow keys plus a game controller's left stick as one joystick value.
class Input {
public:
    // The window's size in its own coordinates and its drawable size in pixels; mouse
    // positions are scaled by their ratio on high-density screens.
    void SetWindowSize(glm::vec2 windowSize, glm::vec2 drawableSize);

    void Handle(const SDL_Event& event);
    // Releases every key, button and finger (the window lost focus: their releases will not
    // arrive). Pressed pointers are released where they were.
    void ReleaseAll();

    // The pointer events since the last call, in order.
    std::vector<PointerInput> TakePointers();
    // Where pointers are pressed right now.
    std::vector<glm::vec2> HeldPointers() const;
    // Keyboard and controller together; right is +x, up is +y, length at most 1.
    glm::vec2 Stick() const;

    static glm::vec2 KeyboardStick(bool left, bool right, bool down, bool up);
    // A controller stick's raw axes (SDL's -32768..32767, y down) as a joystick value, with a
    // round dead zone in the middle.
    static glm::vec2 ControllerStick(int16_t x, int16_t y);

private:
    glm::vec2 MousePixels(int x, int y) const;
    glm::vec2 FingerPixels(float x, float y) const;
    int FingerSlot(int64_t finger);
    void Emit(int id, glm::vec2 position, PointerPhase phase);

    glm::vec2 windowSize_{1.0f};
    glm::vec2 drawableSize_{1.0f};
    std::vector<PointerInput> pending_;
    std::optional<glm::vec2> mousePressedAt_;
    std::map<int64_t, std::pair<int, glm::vec2>> fingers_;  // SDL finger -> slot, last position
    bool left_ = false, right_ = false, down_ = false, up_ = false;
    std::map<int, glm::vec2> controllerAxes_;  // by controller instance
};

}  // namespace stackfort
