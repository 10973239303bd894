#include "render/AudioOutput.h"

#include <cstring>

#include <SDL.h>

#include "platform/AudioClipLibrary.h"
#include "platform/AudioMixer.h"

namespace stackfort {

AudioOutput::~AudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOutput::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = AudioClipLibrary::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &AudioOutput::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts to whatever the device wants, so the mixer always sees its own format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::SetMixer(std::shared_ptr<AudioMixer> mixer) {
    if (device_) SDL_LockAudioDevice(device_);
    mixer_ = std::move(mixer);
    if (device_) SDL_UnlockAudioDevice(device_);
}

void AudioOutput::Fill(void* self, uint8_t* stream, int bytes) {
    auto& output = *static_cast<AudioOutput*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float));
    if (output.mixer_)
        output.mixer_->Mix(reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, static_cast<size_t>(bytes));
}

}  // namespace stackfort
