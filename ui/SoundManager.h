#pragma once

// The game's named one-shot sounds and the rule every sound follows: it plays only while the
// saved "SoundEnable" is 1. The building sound is rate-limited, as sites take a unit every
// 0.1 s.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace stackfort {

class SoundManager : public Component {
public:
    static constexpr std::string_view kTypeName = "SoundManager";
    static void Declare(Declaration<SoundManager>& d);

    static constexpr float kBuildSoundDelay = 0.2f;

    AudioSource* WinSound() const { return winSound.get(); }
    AudioSource* MiningSound() const { return miningSound.get(); }
    AudioSource* UpgradeSound() const { return upgradeSound.get(); }
    AudioSource* StartWaveSound() const { return startWaveSound.get(); }
    AudioSource* DeathHeroSound() const { return deathHeroSound.get(); }
    AudioSource* BuildSound() const { return buildSound.get(); }
    AudioSource* ClickUISound() const { return clickUISound.get(); }

    // Plays `audio` only while sound is on.
    void PlaySound(AudioSource* audio);
    // One building sound 0.2 s after the request; requests while one waits are dropped.
    void PlaySoundBuild();

    // The rule for components that play their own sources.
    static bool SoundOn(const Component& component);

private:
    Routine PlaySoundBuildCoroutine();

    Ref<AudioSource> winSound;
    Ref<AudioSource> miningSound;
    Ref<AudioSource> upgradeSound;
    Ref<AudioSource> startWaveSound;
    Ref<AudioSource> deathHeroSound;
    Ref<AudioSource> buildSound;
    Ref<AudioSource> clickUISound;
    bool isPlayBuildSound = false;
};

}  // namespace stackfort
