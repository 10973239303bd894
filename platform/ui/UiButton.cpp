/*
 * Invokes onClick for a pointer click if the button's own flag and its combined canvas groups
 * allow it. The groups are evaluated at each click, so changes to them apply at once.
 */
#include "platform/ui/UiButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace stackfort {

void UiButton::Declare(Declaration<UiButton>& d) {
    d.Field("interactable", &UiButton::interactable)
        .Field("enterKey", &UiButton::enterKey)
        .Field("escapeKey", &UiButton::escapeKey)
        .Field("onClick", &UiButton::onClick);
}

bool UiButton::IsInteractable() const {
    return interactable && CanvasGroup::EffectOn(gameObject()).interactable;
}

void UiButton::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace stackfort
