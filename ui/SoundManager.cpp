/*
 * Gates one-shot sounds on the saved flag, read afresh at each request so that a toggle counts
 * from the next one. PlaySoundBuild also shares isPlayBuildSound with its coroutine to hold back
 * overlapping requests.
 */
#include "ui/SoundManager.h"

#include "platform/audio/AudioSource.h"
#include "progress/Progress.h"

namespace stackfort {

void SoundManager::Declare(Declaration<SoundManager>& d) {
    d.Field("winSound", &SoundManager::winSound)
        .Field("miningSound", &SoundManager::miningSound)
        .Field("upgradeSound", &SoundManager::upgradeSound)
        .Field("startWaveSound", &SoundManager::startWaveSound)
        .Field("deathHeroSound", &SoundManager::deathHeroSound)
        .Field("buildSound", &SoundManager::buildSound)
        .Field("clickUISound", &SoundManager::clickUISound)
        .Operation("PlaySoundBuild", &SoundManager::PlaySoundBuild);
}

bool SoundManager::SoundOn(const Component& component) {
    return Progress::Of(component).Get(keys::SoundEnable) == 1;
}

void SoundManager::PlaySound(AudioSource* audio) {
    if (audio && SoundOn(*this)) audio->Play();
}

void SoundManager::PlaySoundBuild() {
    // With requests at 0, 0.1 and 0.3 s, the second is dropped and sounds start at about 0.2 and
    // 0.5 s.
    if (!SoundOn(*this) || isPlayBuildSound) return;
    StartRoutine(PlaySoundBuildCoroutine());
}

Routine SoundManager::PlaySoundBuildCoroutine() {
    isPlayBuildSound = true;
    co_await Wait(kBuildSoundDelay);
    if (buildSound) buildSound->Play();
    // Cleared even when buildSound is unset, or later requests would all be dropped.
    isPlayBuildSound = false;
}

}  // namespace stackfort
