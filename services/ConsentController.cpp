#include "services/ConsentController.h"

#include "platform/core/GameObject.h"
#include "progress/Progress.h"

namespace stackfort {

void ConsentController::Declare(Declaration<ConsentController>& d) {
    d.Field("consentWindow", &ConsentController::consentWindow)
        .Required()
        .Operation("Accept", &ConsentController::Accept);
}

void ConsentController::Start() {
    SetShown(consentWindow, Progress::Of(*this).Get(keys::PrivacyPolicy) != kAccepted);
}

void ConsentController::Accept() {
    Progress::Of(*this).Set(keys::PrivacyPolicy, kAccepted);
    SetShown(consentWindow, false);
}

}  // namespace stackfort
