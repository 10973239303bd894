#pragma once

// The audio service of a scene: the synthesised clips, the listener volume and the mixer.
//
// For the frontend: take mixer() once the scene is loaded and pull from it in the device
// callback (AudioMixer::Mix, mono float at 44.1 kHz). Keep the shared pointer for as long as
// the callback may run; when the scene goes away its voices stop and the mixer plays silence.

#include <memory>

#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/SceneSystem.h"

namespace stackfort {

class Scene;

class AudioSystem : public SceneSystem {
public:
    explicit AudioSystem(Scene& scene);
    ~AudioSystem() override;

    const AudioClipLibrary& clips() const { return *clips_; }
    const std::shared_ptr<AudioMixer>& mixer() const { return mixer_; }

    // The global listener volume, 0..1 (0 mutes every source).
    float listenerVolume() const { return mixer_->masterVolume(); }
    void SetListenerVolume(float volume) { mixer_->SetMasterVolume(volume); }

    AudioMixer::VoiceId Play(const AudioClip& clip, float volume, float pitch, bool loop);
    void Stop(AudioMixer::VoiceId voice) { mixer_->Stop(voice); }

    // Headless runs and tests pull samples here.
    void Mix(float* out, int frames) { mixer_->Mix(out, frames); }

private:
    std::shared_ptr<const AudioClipLibrary> clips_;
    std::shared_ptr<AudioMixer> mixer_;
    AudioMixer::VoiceId nextVoice_ = 1;
};

}  // namespace stackfort
