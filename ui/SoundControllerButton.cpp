/*
 * Keeps three things in step: a saved 0-or-1 flag, the listener volume and a pair of pictures.
 * Start applies the stored state and a click flips it, both by way of SoundOn and SoundOff, which
 * write all three. SoundManager reads the same flag before it plays.
 */
#include "ui/SoundControllerButton.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "progress/Progress.h"
#include "ui/SettingsController.h"
#include "ui/SoundManager.h"

namespace stackfort {

void SoundControllerButton::Declare(Declaration<SoundControllerButton>& d) {
    d.Field("soundOn", &SoundControllerButton::soundOn)
        .Field("soundOff", &SoundControllerButton::soundOff)
        .Field("_soundManager", &SoundControllerButton::_soundManager)
        .Operation("ChangeSound", &SoundControllerButton::ChangeSound)
        .Operation("SoundOn", &SoundControllerButton::SoundOn)
        .Operation("SoundOff", &SoundControllerButton::SoundOff);
}

void SoundControllerButton::Start() {
    SettingsController::CreateSoundDefault(*this);
    const int enabled = Progress::Of(*this).Get(keys::SoundEnable);
    // A value other than 0 or 1 leaves the volume and pictures as they were; ChangeSound ignores
    // such a value too.
    if (enabled == 1)
        SoundOn();
    else if (enabled == 0)
        SoundOff();
}

void SoundControllerButton::OnPointerClick(const PointerEventData&) {
    ChangeSound();
}

void SoundControllerButton::ChangeSound() {
    const int enabled = Progress::Of(*this).Get(keys::SoundEnable);
    if (enabled == 0)
        SoundOn();
    else if (enabled == 1)
        SoundOff();
    // Heard only when the click has just turned sound on.
    if (_soundManager) _soundManager->PlaySound(_soundManager->ClickUISound());
}

void SoundControllerButton::SoundOn() {
    // ChangeSound calls PlaySound after this, and PlaySound reads the flag written here, which is
    // what lets the click through.
    Progress::Of(*this).Set(keys::SoundEnable, 1);
    scene().System<AudioSystem>().SetListenerVolume(1.0f);
    SetShown(soundOn, true);
    SetShown(soundOff, false);
}

void SoundControllerButton::SoundOff() {
    Progress::Of(*this).Set(keys::SoundEnable, 0);
    scene().System<AudioSystem>().SetListenerVolume(0.0f);
    SetShown(soundOff, true);
    SetShown(soundOn, false);
}

}  // namespace stackfort
