/*
 * Gives a button two separate operations, one opening the configured address and one playing the
 * click; opening does not itself play the sound.
 */
#include "services/PrivacyPoliceController.h"

#include "platform/core/Scene.h"
#include "platform/services/UrlOpener.h"
#include "ui/SoundManager.h"

namespace stackfort {

void PrivacyPoliceController::Declare(Declaration<PrivacyPoliceController>& d) {
    d.Field("privacyPolicyAddress", &PrivacyPoliceController::privacyPolicyAddress)
        .Operation("OpenPrivacyPolice", &PrivacyPoliceController::OpenPrivacyPolice)
        .Operation("PlaySound", &PrivacyPoliceController::PlaySound);
}

void PrivacyPoliceController::Start() {
    // Looked up once and kept for later presses; if no sound manager is found, PlaySound stays
    // silent.
    _soundManager = scene().FindObjectOfType<SoundManager>();
}

void PrivacyPoliceController::OpenPrivacyPolice() {
    if (UrlOpener* opener = scene().FindService<UrlOpener>()) opener->Open(privacyPolicyAddress);
}

void PrivacyPoliceController::PlaySound() {
    if (_soundManager) _soundManager->PlaySound(_soundManager->ClickUISound());
}

}  // namespace stackfort
