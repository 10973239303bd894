#pragma once

// The stick the scene places: a touch inside its rectangle puts the background ring and the
// stick's centre there, the drag moves the knob within MaxRange, the release hides both. The move
// hint (iconJoystick) goes the first time the hero is moved, by any device, and the save keeps
// it gone in later games.

#include <glm/vec2.hpp>

#include "hero/DynamicJoysctick.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

class Canvas;
class RectTransform;
class UiImage;

class TouchDynamicJoystick : public DynamicJoysctick,
                             public PointerDownHandler,
                             public DragHandler,
                             public PointerUpHandler {
public:
    static constexpr std::string_view kTypeName = "TouchDynamicJoystick";
    static void Declare(Declaration<TouchDynamicJoystick>& d);

    void Start() override;
    void Update() override;
    void Release() override;

    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;

    Ref<UiImage> JoystickKnobImage;
    Ref<RectTransform> JoystickBackImage;
    Ref<Canvas> canvas;
    bool RestorePosition = true;
    Ref<GameObject> iconJoystick;
    Ref<GameObject> KnobDynamic;
    // The part of the hint that names the keyboard's keys, shown only where there is one.
    Ref<GameObject> keyboardHint;

private:
    // Screen pixels to canvas units.
    glm::vec2 ToCanvas(glm::vec2 screenPixels) const;
    void ShowBackground(bool shown);
    void HideHint();

    glm::vec2 _initialPosition{0.0f};
};

}  // namespace stackfort
