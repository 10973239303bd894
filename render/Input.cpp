/*
 * Folds SDL events into two kinds of state: a queue of pointer events, drained by TakePointers,
 * and the current state of keys, axes and pressed pointers, which Stick and HeldPointers read
 * without changing. Handle converts positions to drawable pixels with the sizes from
 * SetWindowSize, so those must be current before pointer events arrive. A press and release
 * between two reads still reaches the queue, though HeldPointers never shows it.
 */
#include "render/Input.h"

#include <utility>

#include <SDL.h>

#include "platform/core/Math.h"

namespace stackfort {
namespace {

// As a fraction of full deflection; it must stay below 1, since ControllerStick divides by 1 -
// kDeadZone.
constexpr float kDeadZone = 0.2f;

// Scancodes name physical keys, so WASD keeps its shape on other keyboard layouts.
void SetKey(SDL_Scancode code, bool pressed, bool& left, bool& right, bool& down, bool& up) {
    switch (code) {
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT:
            left = pressed;
            break;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT:
            right = pressed;
            break;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN:
            down = pressed;
            break;
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP:
            up = pressed;
            break;
        default:
            break;
    }
}

}  // namespace

void Input::SetWindowSize(glm::vec2 windowSize, glm::vec2 drawableSize) {
    // At least 1 in each axis, so MousePixels never divides by zero.
    windowSize_ = glm::max(windowSize, glm::vec2(1.0f));
    drawableSize_ = glm::max(drawableSize, glm::vec2(1.0f));
}

void Input::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            SetKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, left_, right_, down_, up_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events too; SDL's copies of them as mouse events are
            // left out so each press counts once.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            // Doubles as the pressed flag: while it is empty, motion and release events are
            // ignored.
            mousePressedAt_ = MousePixels(event.button.x, event.button.y);
            Emit(-1, *mousePressedAt_, PointerPhase::Down);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mousePressedAt_) break;
            mousePressedAt_ = MousePixels(event.motion.x, event.motion.y);
            Emit(-1, *mousePressedAt_, PointerPhase::Move);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mousePressedAt_)
                break;
            Emit(-1, MousePixels(event.button.x, event.button.y), PointerPhase::Up);
            mousePressedAt_.reset();
            break;
        case SDL_FINGERDOWN: {
            const glm::vec2 at = FingerPixels(event.tfinger.x, event.tfinger.y);
            // Must come before the entry is made below: FingerSlot would otherwise find the new
            // entry and return its zero slot.
            const int slot = FingerSlot(event.tfinger.fingerId);
            fingers_[event.tfinger.fingerId] = {slot, at};
            Emit(slot, at, PointerPhase::Down);
            break;
        }
        case SDL_FINGERMOTION: {
            auto found = fingers_.find(event.tfinger.fingerId);
            if (found == fingers_.end()) break;
            found->second.second = FingerPixels(event.tfinger.x, event.tfinger.y);
            Emit(found->second.first, found->second.second, PointerPhase::Move);
            break;
        }
        case SDL_FINGERUP: {
            auto found = fingers_.find(event.tfinger.fingerId);
            if (found == fingers_.end()) break;
            Emit(found->second.first, FingerPixels(event.tfinger.x, event.tfinger.y),
                 PointerPhase::Up);
            fingers_.erase(found);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            glm::vec2& axes = controllerAxes_[event.caxis.which];
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axes.x = event.caxis.value;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axes.y = event.caxis.value;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // Otherwise an unplugged controller's last tilt would stay in Stick's sum.
            controllerAxes_.erase(event.cdevice.which);
            break;
        default:
            break;
    }
}

// The releases join the queue behind events not yet taken. With the pointers forgotten, a late
// move or release from SDL finds no match and is dropped.
void Input::ReleaseAll() {
    left_ = right_ = down_ = up_ = false;
    controllerAxes_.clear();
    if (mousePressedAt_) Emit(-1, *mousePressedAt_, PointerPhase::Up);
    mousePressedAt_.reset();
    for (const auto& [finger, slot] : fingers_)
        Emit(slot.first, slot.second, PointerPhase::Up);
    fingers_.clear();
}

std::vector<PointerInput> Input::TakePointers() {
    return std::exchange(pending_, {});
}

std::vector<glm::vec2> Input::HeldPointers() const {
    std::vector<glm::vec2> held;
    if (mousePressedAt_) held.push_back(*mousePressedAt_);
    for (const auto& [finger, slot] : fingers_)
        held.push_back(slot.second);
    return held;
}

// The sum can exceed length 1: right key (1, 0) plus controller up (0, 1) gives (1, 1), cut to
// about (0.71, 0.71).
glm::vec2 Input::Stick() const {
    glm::vec2 stick = KeyboardStick(left_, right_, down_, up_);
    for (const auto& [controller, axes] : controllerAxes_) {
        stick += ControllerStick(static_cast<int16_t>(axes.x), static_cast<int16_t>(axes.y));
    }
    return math::ClampMagnitude(stick, 1.0f);
}

// Opposite keys cancel out, and a diagonal is no faster than a straight direction.
glm::vec2 Input::KeyboardStick(bool left, bool right, bool down, bool up) {
    const glm::vec2 raw{(right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f),
                        (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f)};
    return math::Normalized(raw);
}

glm::vec2 Input::ControllerStick(int16_t x, int16_t y) {
    // SDL's y grows downwards; the game's joystick up is +y.
    const glm::vec2 raw =
        glm::max(glm::vec2(x, -static_cast<float>(y)) / 32767.0f, glm::vec2(-1.0f));
    const float length = math::Magnitude(raw);
    // Returning here also keeps a centred stick from dividing by a zero length below.
    if (length <= kDeadZone) return glm::vec2(0.0f);
    // Rescaled so the stick starts from 0 just outside the dead zone.
    const float scaled = math::Clamp01((length - kDeadZone) / (1.0f - kDeadZone));
    // Direction and strength are separate: x = 16384 gives length 0.5 and strength (0.5 - 0.2) /
    // 0.8 = 0.375. A corner's length above 1 is clamped to full strength.
    return raw / length * scaled;
}

// Flips y to grow upwards: with an 800x600 window and 1600x1200 drawable, (100, 50) becomes (200,
// 1100).
glm::vec2 Input::MousePixels(int x, int y) const {
    const glm::vec2 scale = drawableSize_ / windowSize_;
    return {x * scale.x, drawableSize_.y - y * scale.y};
}

// SDL gives finger positions as fractions of the window, so only the drawable size matters.
glm::vec2 Input::FingerPixels(float x, float y) const {
    return {x * drawableSize_.x, (1.0f - y) * drawableSize_.y};
}

// A known finger keeps its slot; a new one takes the lowest free. With 0 and 1 down, lifting 0
// lets the next finger reuse 0 while the other stays 1.
int Input::FingerSlot(int64_t finger) {
    if (auto found = fingers_.find(finger); found != fingers_.end()) return found->second.first;
    for (int slot = 0;; ++slot) {
        bool taken = false;
        for (const auto& [other, entry] : fingers_)
            taken = taken || entry.first == slot;
        if (!taken) return slot;
    }
}

void Input::Emit(int id, glm::vec2 position, PointerPhase phase) {
    pending_.push_back({id, position, phase});
}

}  // namespace stackfort
