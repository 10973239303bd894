/*
 * Shows a consent window at start unless the saved answer is already kAccepted. Accepting saves
 * the answer, hides the window and brings back the marker that Start turned off.
 */
#include "services/ConsentController.h"

#include "platform/core/GameObject.h"
#include "progress/Progress.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

void ConsentController::Declare(Declaration<ConsentController>& d) {
    d.Field("consentWindow", &ConsentController::consentWindow)
        .Required()
        .Field("_offscreenMarker", &ConsentController::_offscreenMarker)
        .Operation("Accept", &ConsentController::Accept);
}

void ConsentController::Start() {
    const bool asked = Progress::Of(*this).Get(keys::PrivacyPolicy) != kAccepted;
    SetShown(consentWindow, asked);
    // The marker is touched only when the window shows; otherwise it keeps the state it had.
    if (asked && _offscreenMarker) _offscreenMarker->DeactivateMarker();
}

void ConsentController::Accept() {
    Progress::Of(*this).Set(keys::PrivacyPolicy, kAccepted);
    SetShown(consentWindow, false);
    if (_offscreenMarker) _offscreenMarker->ActivateMarker();
}

}  // namespace stackfort
