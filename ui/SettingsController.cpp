/*
 * Keeps one open flag for the settings panel, flips it on a click or a ChangeSettings call, and
 * sends the result to the configured animators.
 */
#include "ui/SettingsController.h"

#include "platform/animation/Animator.h"
#include "progress/Progress.h"

namespace stackfort {

void SettingsController::Declare(Declaration<SettingsController>& d) {
    d.Field("animators", &SettingsController::animators)
        .Operation("ChangeSettings", &SettingsController::ChangeSettings);
}

void SettingsController::CreateSoundDefault(const Component& component) {
    const Progress progress = Progress::Of(component);
    // Written only when the key is absent, so a player's stored choice survives later starts.
    if (!progress.Has(keys::SoundEnable)) progress.Set(keys::SoundEnable, 1);
}

void SettingsController::Awake() {
    CreateSoundDefault(*this);
}

void SettingsController::Start() {
    isOpenSettings = false;
}

void SettingsController::OnPointerClick(const PointerEventData&) {
    ChangeSettings();
}

void SettingsController::ChangeSettings() {
    // Flipped before sending: the first call sends 1, the second 2.
    isOpenSettings = !isOpenSettings;
    SetAnimators(isOpenSettings ? kOpening : kClosing);
}

void SettingsController::SetAnimators(int isOpen) {
    for (const Ref<Animator>& animator : animators) {
        if (animator) animator->SetInteger("isOpen", isOpen);
    }
}

}  // namespace stackfort
