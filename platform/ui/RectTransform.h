#pragma once

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace stackfort {

class Canvas;

// The rectangle of a user-interface element, laid out inside its parent's rectangle (the
// nearest ancestor with a RectTransform, else the whole canvas).
//
// Anchors are fractions of the parent's rectangle (0,0 lower left, 1,1 upper right). With both
// anchors at one point the element keeps its size (sizeDelta) and sits with its pivot
// anchoredPosition away from that point; with anchors apart it stretches with the parent and
// sizeDelta is what it adds to the anchors' span. Pivot is a fraction of the element itself.
//
// Units are canvas units (pixels of the reference resolution); a screen-space canvas multiplies
// them by its scale factor to get screen pixels. Layout comes from these fields alone: the
// object's Transform position is not used. The rectangle of the canvas's own object is the
// whole canvas, whatever its fields say.
class RectTransform : public Component {
public:
    static constexpr std::string_view kTypeName = "RectTransform";
    static void Declare(Declaration<RectTransform>& d);

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    // Canvas units, measured from the canvas's lower-left corner.
    UiRect CanvasRect() const;
    // Screen pixels, origin at the lower left; meaningful on a screen-space canvas.
    UiRect ScreenRect() const;
    glm::vec2 rectSize() const { return CanvasRect().size; }

    // The pivot's place in screen pixels, and moving the element so its pivot lands there.
    glm::vec2 position() const;
    void SetPosition(glm::vec2 screenPixels);

    // The canvas this element belongs to (on its own object or the nearest ancestor), or null.
    Canvas* canvas() const;

    // The rectangle (canvas units) an element on `object` is laid out in: its nearest
    // ancestor's RectTransform, or the whole canvas; empty outside any canvas.
    static UiRect ParentRectOf(const GameObject& object);

private:
    float ScaleFactor() const;
};

}  // namespace stackfort
