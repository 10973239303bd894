#pragma once

// Pointer input as the user-interface elements receive it. The UiSystem routes each press to
// the topmost element under the pointer and then looks for a handler on that element's object
// or, failing that, its nearest ancestor that has one (so a button's label passes its presses
// to the button). A component answers an event by also inheriting the matching interface:
//
//   class Stick : public Component, public PointerDownHandler, public DragHandler { ... };
//
// Only enabled components on active objects receive events.

#include <glm/vec2.hpp>

namespace stackfort {

// Positions are screen pixels with the origin at the lower left, Y up.
struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0.0f};       // now
    glm::vec2 pressPosition{0.0f};  // where the press began
    glm::vec2 delta{0.0f};          // since the previous event of this pointer
};

// The press began on this element.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

// Each move of a pointer that was pressed on this element, wherever the pointer is now.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};

// The release of a pointer that was pressed on this element, wherever it is released.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// Press and release both on this element (after the pointer-up).
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

}  // namespace stackfort
