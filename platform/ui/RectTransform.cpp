/*
 * Computes an element's rectangle on demand by recursing through its ancestors' rectangles until a
 * canvas ends the chain. Pixel results are that rectangle times the canvas's scale factor, and
 * SetPosition runs the same conversion backwards.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace stackfort {

void RectTransform::Declare(Declaration<RectTransform>& d) {
    d.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

UiRect RectTransform::ParentRectOf(const GameObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
        const GameObject& ancestor = t->gameObject();
        // The canvas is tested first, so an ancestor carrying both components yields the canvas's
        // rectangle.
        if (const auto* canvas = ancestor.GetComponent<Canvas>()) return canvas->rect();
        if (const auto* rect = ancestor.GetComponent<RectTransform>()) return rect->CanvasRect();
    }
    return {};
}

UiRect RectTransform::CanvasRect() const {
    if (const auto* own = GetComponent<Canvas>()) return own->rect();
    const UiRect parent = ParentRectOf(gameObject());
    const glm::vec2 anchorLow = parent.min + anchorMin * parent.size;
    const glm::vec2 anchorHigh = parent.min + anchorMax * parent.size;
    // Across a parent 1000 wide starting at 0, anchors 0 and 1 with a sizeDelta of -20 give 980; a
    // pivot of 0.5 then lies at 500, so the left edge is at 10.
    const glm::vec2 size = anchorHigh - anchorLow + sizeDelta;
    const glm::vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    return {pivotAt - size * pivot, size};
}

float RectTransform::ScaleFactor() const {
    const Canvas* owner = canvas();
    return owner ? owner->scaleFactor() : 1.0f;
}

UiRect RectTransform::ScreenRect() const {
    return CanvasRect().Scaled(ScaleFactor());
}

glm::vec2 RectTransform::position() const {
    const UiRect rect = CanvasRect();
    return (rect.min + rect.size * pivot) * ScaleFactor();
}

void RectTransform::SetPosition(glm::vec2 screenPixels) {
    const float scale = ScaleFactor();
    if (scale <= 0.0f) return;
    // The pivot moves one for one with anchoredPosition, so adding the remaining distance,
    // converted from pixels to canvas units, is enough whatever the anchors are.
    anchoredPosition += (screenPixels - position()) / scale;
}

Canvas* RectTransform::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

}  // namespace stackfort
