/*
 * Supplies what UI elements share: their rectangle, their colour after group fading and whether
 * they take pointer input. Layout is left to RectTransform and Canvas, and group effects to
 * CanvasGroup.
 */
#include "platform/ui/UiGraphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace stackfort {

RectTransform* UiGraphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* UiGraphic::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

UiRect UiGraphic::CanvasRect() const {
    if (const RectTransform* rect = rectTransform()) return rect->CanvasRect();
    if (const Canvas* own = GetComponent<Canvas>()) return own->rect();
    // Without a RectTransform or canvas of its own, the element fills the rectangle it would be
    // laid out in.
    return RectTransform::ParentRectOf(gameObject());
}

UiRect UiGraphic::ScreenRect() const {
    const Canvas* owner = canvas();
    return CanvasRect().Scaled(owner ? owner->scaleFactor() : 1.0f);
}

float UiGraphic::groupAlpha() const {
    return CanvasGroup::EffectOn(gameObject()).alpha;
}

glm::vec4 UiGraphic::DrawColour() const {
    return {colour.r, colour.g, colour.b, colour.a * groupAlpha()};
}

bool UiGraphic::AcceptsPointer() const {
    if (!raycastTarget || !isActiveAndEnabled()) return false;
    const CanvasGroup::Effect group = CanvasGroup::EffectOn(gameObject());
    // Only the groups' alpha counts, so an element whose own colour is transparent can still be
    // hit.
    return group.blocksRaycasts && group.alpha > 0.0f;
}

}  // namespace stackfort
