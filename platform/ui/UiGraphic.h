#pragma once

#include <glm/vec4.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace stackfort {

class Canvas;
class RectTransform;

// Base of the drawn user-interface elements (UiImage, UiText). An element fills the rectangle
// of the RectTransform on its object; without one it fills its parent's rectangle.
//
// An element is drawn when its canvas is enabled, its object active and the element enabled.
// It is hit by the pointer when it is also a raycast target and its canvas groups block
// raycasts and are not fully transparent; its own colour's alpha does not matter, so a
// transparent image makes an invisible touch area.
class UiGraphic : public Component {
public:
    // For references to "any element" in scene fields; each kind declares its own name.
    static constexpr std::string_view kTypeName = "UiGraphic";
    static void Declare(Declaration<UiGraphic>& d) {
        d.Field("colour", &UiGraphic::colour).Field("raycastTarget", &UiGraphic::raycastTarget);
    }

    glm::vec4 colour{1.0f};
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Canvas units from the canvas's lower-left corner; screen pixels on a screen-space canvas.
    UiRect CanvasRect() const;
    UiRect ScreenRect() const;
    // The alpha the canvas groups above multiply into the colour.
    float groupAlpha() const;
    // colour with groupAlpha() applied: what the renderer should tint with.
    glm::vec4 DrawColour() const;
    bool AcceptsPointer() const;
};

}  // namespace stackfort
