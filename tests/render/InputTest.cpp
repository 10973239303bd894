/*
 * Drives an Input with hand-made SDL events and checks what it reports. Keys and controller axes
 * are combined into one stick, while mouse and finger events become pointer events in drawable
 * pixels, with y counted from the bottom. Pointer events queue until TakePointers empties them;
 * the stick and HeldPointers reflect the current state instead. The pointer tests set the window
 * size first, because positions are scaled by it.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "render/Input.h"

namespace stackfort {
namespace {

SDL_Event Key(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    return event;
}

// The defaults describe the left button of an ordinary mouse. A test passes another `which` to
// imitate the mouse events SDL makes from touches.
SDL_Event MouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.which = which;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = which;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// SDL gives finger positions as fractions of the window, 0 to 1 with y downwards, unlike the
// mouse's window coordinates.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event Axis(SDL_JoystickID controller, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = controller;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = value;
    return event;
}

void ExpectVec(glm::vec2 actual, glm::vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST(Input, KeysMakeAStickOfLengthAtMostOne) {
    struct Case {
        const char* what;
        std::vector<SDL_Scancode> held;
        glm::vec2 stick;
    };
    // Two directions at once give (1, 1), of length 1.41, which is scaled back to length 1: about
    // 0.707 on each axis.
    const float d = std::sqrt(0.5f);
    const std::vector<Case> cases{
        {"nothing", {}, {0, 0}},
        {"W is up", {SDL_SCANCODE_W}, {0, 1}},
        {"S is down", {SDL_SCANCODE_S}, {0, -1}},
        {"A is left", {SDL_SCANCODE_A}, {-1, 0}},
        {"D is right", {SDL_SCANCODE_D}, {1, 0}},
        {"arrows too", {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, {d, d}},
        {"diagonal", {SDL_SCANCODE_S, SDL_SCANCODE_A}, {-d, -d}},
        {"opposites cancel", {SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},
        {"W and up are one direction", {SDL_SCANCODE_W, SDL_SCANCODE_UP}, {0, 1}},
        {"other keys do nothing", {SDL_SCANCODE_SPACE, SDL_SCANCODE_Q}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh Input for each case, so keys held in one do not steer the next.
        Input input;
        for (SDL_Scancode code : c.held)
            input.Handle(Key(code, true));
        ExpectVec(input.Stick(), c.stick, c.what);
    }
}

TEST(Input, ReleasingAKeyStopsItsDirection) {
    Input input;
    input.Handle(Key(SDL_SCANCODE_W, true));
    input.Handle(Key(SDL_SCANCODE_D, true));
    input.Handle(Key(SDL_SCANCODE_W, false));
    // The remaining direction returns to full length 1, not the 0.707 it had as half of a
    // diagonal, so the stick must follow from the keys still held.
    ExpectVec(input.Stick(), {1, 0}, "W released");
}

TEST(Input, ControllerStickHasADeadZoneAndPointsUpForNegativeY) {
    ExpectVec(Input::ControllerStick(0, 0), {0, 0}, "centre");
    // Each axis is about 0.12 of full range, which makes a length of about 0.17.
    ExpectVec(Input::ControllerStick(4000, -4000), {0, 0}, "inside the dead zone");
    ExpectVec(Input::ControllerStick(32767, 0), {1, 0}, "full right");
    ExpectVec(Input::ControllerStick(0, -32768), {0, 1}, "full up");
    // 19660 of 32767 is 0.6. An answer of 0.5 fits a dead zone of 0.2: (0.6 - 0.2) / (1 - 0.2) =
    // 0.5. Rescaling this way lets the stick start from 0 at the zone's edge instead of jumping.
    const glm::vec2 half = Input::ControllerStick(0, 19660);  // 0.6 down
    EXPECT_NEAR(half.y, -0.5f, 1e-3f) << "rescaled from the dead zone's edge";
    // Both axes at their limit would have length 1.41, so the result has to be cut to the unit
    // circle.
    EXPECT_LE(glm::length(Input::ControllerStick(-32768, -32768)), 1.0001f);
}

TEST(Input, ControllerAndKeyboardAddUpToOneStick) {
    Input input;
    input.Handle(Axis(3, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    ExpectVec(input.Stick(), {1, 0}, "controller alone");
    input.Handle(Key(SDL_SCANCODE_D, true));
    ExpectVec(input.Stick(), {1, 0}, "both right: still at most 1");
    input.Handle(Key(SDL_SCANCODE_D, false));
    // Pushed fully left, the right stick would cancel the left one if it were mixed in.
    input.Handle(Axis(3, SDL_CONTROLLER_AXIS_RIGHTX, -32767));
    ExpectVec(input.Stick(), {1, 0}, "the right stick does not steer");
    // No axis event brings the stick back to centre here, so the removal itself must clear the
    // last value. The id matches the one the axis events carried.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 3;
    input.Handle(removed);
    ExpectVec(input.Stick(), {0, 0}, "an unplugged controller stops steering");
}

TEST(Input, LeftMouseIsPointerMinusOneInDrawablePixelsFromTheBottom) {
    Input input;
    // Two drawable pixels per window unit, so the press at (100, 200) lands at (200, 1920 - 400).
    input.SetWindowSize({540, 960}, {1080, 1920});  // a high-density screen
    input.Handle(MouseMove(10, 10));                // not pressed: nothing
    input.Handle(MouseButton(true, 100, 200));
    input.Handle(MouseMove(110, 190));
    // Another button pressed during a drag must neither add an event nor move the pointer, so
    // three events remain in all.
    input.Handle(MouseButton(true, 5, 5, 0, SDL_BUTTON_RIGHT));
    input.Handle(MouseButton(false, 120, 180));
    input.Handle(MouseMove(130, 170));  // released: nothing
    const auto pointers = input.TakePointers();
    ASSERT_EQ(pointers.size(), 3u);
    EXPECT_EQ(pointers[0].id, -1);
    EXPECT_EQ(pointers[0].phase, PointerPhase::Down);
    ExpectVec(pointers[0].position, {200, 1920 - 400}, "down");
    EXPECT_EQ(pointers[1].phase, PointerPhase::Move);
    ExpectVec(pointers[1].position, {220, 1920 - 380}, "move");
    EXPECT_EQ(pointers[2].phase, PointerPhase::Up);
    ExpectVec(pointers[2].position, {240, 1920 - 360}, "up");
    EXPECT_TRUE(input.TakePointers().empty()) << "taken once";
}

TEST(Input, MouseCopiesOfTouchesAreIgnored) {
    Input input;
    input.SetWindowSize({100, 100}, {100, 100});
    // SDL can send a mouse event for a touch as well as the finger event. Counting both would turn
    // one touch into two pointers.
    input.Handle(MouseButton(true, 50, 50, SDL_TOUCH_MOUSEID));
    input.Handle(MouseMove(60, 60, SDL_TOUCH_MOUSEID));
    input.Handle(MouseButton(false, 60, 60, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(input.TakePointers().empty());
}

TEST(Input, FingersTakeTheLowestFreeSlot) {
    Input input;
    input.SetWindowSize({200, 400}, {200, 400});
    input.Handle(Finger(SDL_FINGERDOWN, 1001, 0.25f, 0.25f));
    input.Handle(Finger(SDL_FINGERDOWN, 1002, 0.5f, 0.5f));
    input.Handle(Finger(SDL_FINGERUP, 1001, 0.25f, 0.25f));
    // Finger 1001 has gone, so 1003 gets id 0 while 1002 keeps id 1. Ids therefore stay small and
    // steady during a press, but are reused afterwards.
    input.Handle(Finger(SDL_FINGERDOWN, 1003, 0.75f, 1.0f));
    input.Handle(Finger(SDL_FINGERMOTION, 1002, 0.5f, 0.0f));
    // Motion of a finger with no slot is dropped, which is why five events come out of six.
    input.Handle(Finger(SDL_FINGERMOTION, 9999, 0.5f, 0.0f));  // never pressed
    const auto pointers = input.TakePointers();
    ASSERT_EQ(pointers.size(), 5u);
    EXPECT_EQ(pointers[0].id, 0);
    ExpectVec(pointers[0].position, {50, 300}, "first finger");
    EXPECT_EQ(pointers[1].id, 1);
    EXPECT_EQ(pointers[2].id, 0);
    EXPECT_EQ(pointers[2].phase, PointerPhase::Up);
    EXPECT_EQ(pointers[3].id, 0) << "slot 0 is free again";
    ExpectVec(pointers[3].position, {150, 0}, "bottom edge");
    EXPECT_EQ(pointers[4].id, 1);
    ExpectVec(pointers[4].position, {100, 400}, "top edge");
}

TEST(Input, HeldPointersAreThePressesStillDown) {
    Input input;
    input.SetWindowSize({100, 100}, {100, 100});
    EXPECT_TRUE(input.HeldPointers().empty());
    input.Handle(MouseButton(true, 10, 20));
    input.Handle(MouseMove(30, 40));
    input.Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    // The queue has not been taken, yet each press appears once, at its latest position, with the
    // mouse ahead of the finger.
    const auto held = input.HeldPointers();
    ASSERT_EQ(held.size(), 2u);
    ExpectVec(held[0], {30, 60}, "the mouse where it moved to");
    ExpectVec(held[1], {50, 75}, "the finger");
    input.Handle(MouseButton(false, 30, 40));
    input.Handle(Finger(SDL_FINGERUP, 7, 0.5f, 0.25f));
    EXPECT_TRUE(input.HeldPointers().empty());
}

TEST(Input, ReleaseAllLetsGoOfEverythingWhereItWas) {
    Input input;
    input.SetWindowSize({100, 100}, {100, 100});
    input.Handle(Key(SDL_SCANCODE_W, true));
    input.Handle(MouseButton(true, 10, 20));
    input.Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    // Throws away the two Down events, so whatever is taken next comes from ReleaseAll.
    input.TakePointers();
    input.ReleaseAll();
    ExpectVec(input.Stick(), {0, 0}, "keys released");
    const auto pointers = input.TakePointers();
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0].id, -1);
    EXPECT_EQ(pointers[0].phase, PointerPhase::Up);
    // The release carries the last known position: y 20 from the top of 100 is 80 from the bottom.
    ExpectVec(pointers[0].position, {10, 80}, "mouse released in place");
    EXPECT_EQ(pointers[1].id, 0);
    EXPECT_EQ(pointers[1].phase, PointerPhase::Up);
    // The real button release may still arrive after ReleaseAll. The press is already over by
    // then, so it must not produce a second Up.
    input.Handle(MouseButton(false, 10, 20));
    EXPECT_TRUE(input.TakePointers().empty()) << "no second release";
}

}  // namespace
}  // namespace stackfort
