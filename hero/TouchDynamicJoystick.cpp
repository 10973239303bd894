/*
 * Turns pointer events on the stick's rectangle into a floating joystick on top of
 * DynamicJoysctick, which holds the pressed state, the neutral position and the stick's value. A
 * press sets the neutral position and raises isPressed, drags reach the base only while that flag
 * holds, and a pointer release ends in Release, which can also be called directly. Touch positions
 * pass through ToCanvas before use. Both a press and any non-zero value seen in Update dismiss the
 * hint through HideHint.
 */
#include "hero/TouchDynamicJoystick.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/InputState.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/view/Camera.h"
#include "progress/Progress.h"

namespace stackfort {
void TouchDynamicJoystick::Declare(Declaration<TouchDynamicJoystick>& d) {
    d.Base<DynamicJoysctick>()
        .Field("JoystickKnobImage", &TouchDynamicJoystick::JoystickKnobImage)
        .Field("JoystickBackImage", &TouchDynamicJoystick::JoystickBackImage)
        .Field("canvas", &TouchDynamicJoystick::canvas)
        .Field("RestorePosition", &TouchDynamicJoystick::RestorePosition)
        .Field("iconJoystick", &TouchDynamicJoystick::iconJoystick)
        .Field("KnobDynamic", &TouchDynamicJoystick::KnobDynamic)
        .Field("keyboardHint", &TouchDynamicJoystick::keyboardHint);
}

void TouchDynamicJoystick::Start() {
    Initialization();
    if (const auto* rect = GetComponent<RectTransform>()) _initialPosition = rect->anchoredPosition;
    if (JoystickKnobImage) ShowBackground(false);
    if (keyboardHint) keyboardHint->SetActive(scene().System<InputState>().HasKeyboard());
    // A player who has moved the hero before, in any earlier game, has found the controls.
    if (Progress::Of(*this).Get(keys::TutorialJoystick) == 1) SetShown(iconJoystick, false);
}

void TouchDynamicJoystick::Update() {
    DynamicJoysctick::Update();
    // The hint goes once the hero moves, whichever device moved it.
    if (Value() != glm::vec2(0.0f)) HideHint();
}

void TouchDynamicJoystick::OnPointerDown(const PointerEventData& data) {
    // The hint only shows until the player has found the stick.
    HideHint();
    // The ring and the neutral position get this same point, so both sit where the finger landed.
    const glm::vec2 touch = ToCanvas(data.position);
    if (JoystickBackImage) {
        JoystickBackImage->anchoredPosition = touch;
        ShowBackground(true);
    }
    isPressed = true;
    SetNeutralPosition(touch);
    SetShown(KnobDynamic, true);
}

void TouchDynamicJoystick::OnDrag(const PointerEventData& data) {
    // A stick released by the game (pause, lost focus) ignores the rest of that touch.
    if (!isPressed) return;
    DragTo(ToCanvas(data.position));
}

void TouchDynamicJoystick::OnPointerUp(const PointerEventData&) {
    Release();
}

void TouchDynamicJoystick::Release() {
    SetShown(KnobDynamic, false);
    ShowBackground(false);
    DynamicJoysctick::Release();
    if (!RestorePosition) return;
    if (auto* rect = GetComponent<RectTransform>()) rect->anchoredPosition = _initialPosition;
}

glm::vec2 TouchDynamicJoystick::ToCanvas(glm::vec2 screenPixels) const {
    const Canvas* scaling = canvas ? canvas.get() : gameObject().GetComponentInParent<Canvas>();
    const float scale = scaling ? scaling->scaleFactor() : 1.0f;
    // With a scale factor of 1.5 a touch at pixel (600, 300) becomes (400, 200). A scale of zero
    // or less would divide badly, so the pixels are then used as they are.
    return scale > 0.0f ? screenPixels / scale : screenPixels;
}

void TouchDynamicJoystick::HideHint() {
    // Update calls this on each frame the stick is off centre; the active check lets only the
    // first call write to Progress. A hint already hidden by Start writes nothing.
    if (!iconJoystick || !iconJoystick->activeSelf()) return;
    iconJoystick->SetActive(false);
    Progress::Of(*this).Set(keys::TutorialJoystick, 1);
}

void TouchDynamicJoystick::ShowBackground(bool shown) {
    if (JoystickBackImage) JoystickBackImage->gameObject().SetActive(shown);
}

}  // namespace stackfort
