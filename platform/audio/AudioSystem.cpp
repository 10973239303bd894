#include "platform/audio/AudioSystem.h"

namespace stackfort {

AudioSystem::AudioSystem(Scene&)
    : clips_(AudioClipLibrary::Synthesised()), mixer_(std::make_shared<AudioMixer>(clips_)) {}

AudioSystem::~AudioSystem() {
    // A device callback may still hold the mixer: leave it silent.
    mixer_->StopAll();
}

AudioMixer::VoiceId AudioSystem::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
    const AudioMixer::VoiceId voice = nextVoice_++;
    mixer_->Play(voice, clip, volume, pitch, loop);
    return voice;
}

}  // namespace stackfort
