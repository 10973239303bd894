/*
 * Shows a text on a label and destroys the whole object when the countdown begun in Start runs
 * out; changing the text does not extend that countdown.
 */
#include "ui/TextController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiText.h"

namespace stackfort {

void TextController::Declare(Declaration<TextController>& d) {
    d.Field("cooldownDestroy", &TextController::cooldownDestroy)
        .Min(0)
        .Field("textChange", &TextController::textChange)
        .Required("a floating text needs the label it shows");
}

void TextController::Start() {
    Initialization();
}

void TextController::Initialization() {
    StartRoutine(DestroyCoroutine());
}

void TextController::ChangeText(const std::string& text) {
    // Without a label this does nothing, and the object is still removed on time.
    if (textChange) textChange->SetText(text);
}

Routine TextController::DestroyCoroutine() {
    co_await Wait(cooldownDestroy);
    scene().Destroy(gameObject());
}

}  // namespace stackfort
