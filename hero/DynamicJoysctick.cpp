/*
 * Turns pointer positions into a stick value and a handle position, and publishes the value each
 * frame while an axis is enabled. Placing the centre comes first; DragTo then measures from it,
 * holds the offset inside MaxRange and scales it to -1..1 per axis, and Release puts the handle
 * back and zeroes the value. Update publishes whichever source is live, the touch or the keyboard
 * stick, with a switched-off axis sent as 0.
 */
#include "hero/DynamicJoysctick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/input/InputState.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"

namespace stackfort {

void DynamicJoysctick::Declare(Declaration<DynamicJoysctick>& d) {
    d.Field("TargetCamera", &DynamicJoysctick::TargetCamera)
        .Required("a target camera has to be set for the joystick to work")
        .Field("PressedOpacity", &DynamicJoysctick::PressedOpacity)
        .Range(0, 1)
        .Field("HorizontalAxisEnabled", &DynamicJoysctick::HorizontalAxisEnabled)
        .Field("VerticalAxisEnabled", &DynamicJoysctick::VerticalAxisEnabled)
        .Field("MaxRange", &DynamicJoysctick::MaxRange)
        .Min(0)
        .Field("JoystickValue", &DynamicJoysctick::JoystickValue)
        .Operation("Release", &DynamicJoysctick::Release);
}

void DynamicJoysctick::Start() {
    Initialization();
}

void DynamicJoysctick::OnEnable() {
    Initialization();
    SetOpacity(_initialOpacity);
}

void DynamicJoysctick::OnDisable() {
    // A disabled stick hears no pointer-up, so it must not stay pressed.
    if (isPressed) Release();
}

void DynamicJoysctick::Update() {
    // Overwrites the value on each frame without a touch, so a value cleared through ClearValue
    // lasts only until the next unpressed Update.
    if (!isPressed) _joystickValue = scene().System<InputState>().KeyboardStick();
    if (HorizontalAxisEnabled || VerticalAxisEnabled) JoystickValue.Invoke(PublishedValue());
}

glm::vec2 DynamicJoysctick::PublishedValue() const {
    return {HorizontalAxisEnabled ? _joystickValue.x : 0.0f,
            VerticalAxisEnabled ? _joystickValue.y : 0.0f};
}

void DynamicJoysctick::Initialization() {
    _canvasGroup = GetComponent<CanvasGroup>();
    // Placed before the camera test so that a stick without a camera still gets its centre.
    SetNeutralPosition();
    // Loaded sticks always have one; a stick added by code may not and then still steers.
    if (!TargetCamera) return;
    if (const Canvas* parent = gameObject().GetComponentInParent<Canvas>())
        parentCanvasRenderMode = parent->renderMode;
    // Enabling again mid-touch must not take the pressed opacity for the idle one.
    if (_canvasGroup && !isPressed) _initialOpacity = _canvasGroup->alpha;
}

void DynamicJoysctick::SetNeutralPosition() {
    _neutralPosition = OwnPosition();
}

void DynamicJoysctick::SetNeutralPosition(glm::vec2 newPosition) {
    // The centre moves first because the handle is put on it below; isPressed is left to the
    // caller.
    _neutralPosition = newPosition;
    SetOpacity(PressedOpacity);
    _joystickValue = glm::vec2(0.0f);
    _newJoystickPosition = _neutralPosition;
    SetOwnPosition(_neutralPosition);
}

void DynamicJoysctick::DragTo(glm::vec2 canvasPosition) {
    SetOpacity(PressedOpacity);
    const float range = std::max(MaxRange, 0.0f);
    glm::vec2 offset = canvasPosition - _neutralPosition;
    const float squared = math::Dot(offset, offset);
    // Comparing squares also keeps the centre, where the length is 0, out of the division. With a
    // range of 2.5, an offset of (3, 4) has length 5 and shrinks to (1.5, 2).
    if (squared > range * range) offset *= range / std::sqrt(squared);
    _joystickValue = {EvaluateInputValue(offset.x), EvaluateInputValue(offset.y)};
    _newJoystickPosition = _neutralPosition + offset;
    SetOwnPosition(_newJoystickPosition);
}

float DynamicJoysctick::EvaluateInputValue(float vectorPosition) const {
    // A zero range would divide by zero below. With MaxRange 1.5, an offset of -0.75 gives -0.5.
    if (MaxRange <= 0.0f) return 0.0f;
    const float fraction = math::Clamp01(std::abs(vectorPosition) / MaxRange);
    return vectorPosition < 0.0f ? -fraction : fraction;
}

void DynamicJoysctick::Release() {
    isPressed = false;
    _newJoystickPosition = _neutralPosition;
    SetOwnPosition(_newJoystickPosition);
    _joystickValue = glm::vec2(0.0f);
    SetOpacity(_initialOpacity);
}

void DynamicJoysctick::SetOpacity(float opacity) {
    if (_canvasGroup) _canvasGroup->alpha = opacity;
}

glm::vec2 DynamicJoysctick::OwnPosition() const {
    const auto* rect = GetComponent<RectTransform>();
    if (!rect) return glm::vec2(transform().position());
    const Canvas* parent = rect->canvas();
    const float scale = parent ? parent->scaleFactor() : 1.0f;
    // Converts to canvas units: 300 at scale 2 is 150. A scale of 0 cannot be divided by, so the
    // anchored position stands in.
    return scale > 0.0f ? rect->position() / scale : rect->anchoredPosition;
}

void DynamicJoysctick::SetOwnPosition(glm::vec2 canvasPosition) {
    if (auto* rect = GetComponent<RectTransform>()) rect->anchoredPosition = canvasPosition;
}

}  // namespace stackfort
