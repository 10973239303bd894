#pragma once

// The on-screen stick's value, its centre and its opacity. The stick is placed where a touch
// begins; the derived touch component feeds it pointer events. Positions are canvas units
// measured from the canvas's lower-left corner, so the stick's rectangles are anchored there.
//
// The value is published every frame. While no touch is in progress the keyboard / controller
// stick is published instead, so every input device steers the hero the same way.

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/Canvas.h"

namespace stackfort {

class Camera;
class CanvasGroup;

using JoystickEvent = EventOf<glm::vec2>;

class DynamicJoysctick : public Component {
public:
    static constexpr std::string_view kTypeName = "DynamicJoysctick";
    static void Declare(Declaration<DynamicJoysctick>& d);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    virtual void Initialization();
    // The centre at the own rectangle's place, or at a given point.
    void SetNeutralPosition();
    virtual void SetNeutralPosition(glm::vec2 newPosition);
    // Lets go of the stick: value (0, 0), idle opacity. The game calls it without a pointer
    // (pause, lost focus) so no stale input keeps the hero walking.
    virtual void Release();
    // One axis of the value: the offset as a fraction of MaxRange, signed, within -1..1.
    float EvaluateInputValue(float vectorPosition) const;

    glm::vec2 Value() const { return _joystickValue; }
    // The hero clears the value on death and revival.
    void ClearValue() { _joystickValue = glm::vec2(0.0f); }
    bool IsPressed() const { return isPressed; }
    CanvasRenderMode ParentCanvasRenderMode() const { return parentCanvasRenderMode; }

    Ref<Camera> TargetCamera;
    float PressedOpacity = 0.5f;
    bool HorizontalAxisEnabled = true;
    bool VerticalAxisEnabled = true;
    float MaxRange = 1.5f;
    JoystickEvent JoystickValue;

protected:
    // Follows a pointer at `canvasPosition` (canvas units) within MaxRange of the centre.
    void DragTo(glm::vec2 canvasPosition);
    void SetOpacity(float opacity);
    void SetOwnPosition(glm::vec2 canvasPosition);
    glm::vec2 OwnPosition() const;

    bool isPressed = false;

private:
    glm::vec2 PublishedValue() const;

    CanvasRenderMode parentCanvasRenderMode = CanvasRenderMode::ScreenSpace;
    glm::vec2 _neutralPosition{0.0f};
    glm::vec2 _joystickValue{0.0f};
    glm::vec2 _newJoystickPosition{0.0f};
    Ref<CanvasGroup> _canvasGroup;
    // Visible when idle until the stick has recorded its own idle opacity.
    float _initialOpacity = 1.0f;
};

}  // namespace stackfort
