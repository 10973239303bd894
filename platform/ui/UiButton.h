#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

// Raises onClick when clicked while interactable (its own flag and its canvas groups'). A
// button draws nothing itself and is hit through the elements on its object or below it, so
// give it a UiImage (a transparent one for an invisible button). A window's buttons can answer
// the keyboard too: Enter and Escape press the topmost shown button that takes that key in the
// window on top (UiWindow).
class UiButton : public Component, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "UiButton";
    static void Declare(Declaration<UiButton>& d);

    bool interactable = true;
    bool enterKey = false;
    bool escapeKey = false;
    Event onClick;

    bool IsInteractable() const;
    void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace stackfort
