/*
 * Keeps a saved 0-or-1 flag and two pictures in step, and offers other components a static query
 * and a static pulse. Start fills in a missing flag and applies the stored one, while a click
 * flips it. Both end in VibrationOn or VibrationOff, which save the flag and swap the pictures.
 */
#include "ui/VibrationController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/Haptics.h"
#include "progress/Progress.h"

namespace stackfort {

void VibrationController::Declare(Declaration<VibrationController>& d) {
    d.Field("vibrationOn", &VibrationController::vibrationOn)
        .Field("vibrationOff", &VibrationController::vibrationOff)
        .Operation("ChangeVibration", &VibrationController::ChangeVibration)
        .Operation("VibrationOn", &VibrationController::VibrationOn)
        .Operation("VibrationOff", &VibrationController::VibrationOff);
}

bool VibrationController::VibrationEnabled(const Component& component) {
    return Progress::Of(component).Get(keys::VibrationEnable) == 1;
}

// Does not look at the saved flag, so a caller that must respect the setting asks VibrationEnabled
// first. Without a Haptics service nothing happens.
void VibrationController::LightPulse(const Component& component) {
    if (Haptics* haptics = component.scene().FindService<Haptics>()) haptics->LightImpact();
}

void VibrationController::Start() {
    const Progress progress = Progress::Of(*this);
    // Only a missing key gets the default, so a saved 0 survives a restart.
    if (!progress.Has(keys::VibrationEnable)) progress.Set(keys::VibrationEnable, 1);
    const int enabled = progress.Get(keys::VibrationEnable);
    if (enabled == 1)
        VibrationOn();
    else if (enabled == 0)
        VibrationOff();
}

void VibrationController::OnPointerClick(const PointerEventData&) {
    ChangeVibration();
}

void VibrationController::ChangeVibration() {
    const int enabled = Progress::Of(*this).Get(keys::VibrationEnable);
    if (enabled == 0) {
        // The flag is still 0 here; the pulse works because LightPulse does not test it.
        LightPulse(*this);
        VibrationOn();
    } else if (enabled == 1) {
        VibrationOff();
    }
}

void VibrationController::VibrationOn() {
    Progress::Of(*this).Set(keys::VibrationEnable, 1);
    SetShown(vibrationOff, false);
    SetShown(vibrationOn, true);
}

void VibrationController::VibrationOff() {
    Progress::Of(*this).Set(keys::VibrationEnable, 0);
    SetShown(vibrationOff, true);
    SetShown(vibrationOn, false);
}

}  // namespace stackfort
