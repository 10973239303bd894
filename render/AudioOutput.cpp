#include "render/AudioOutput.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <SDL.h>

#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioMixer.h"

namespace stackfort {
namespace {

// Whether any sound device or sound server is there to open. Asking SDL when there is none
// (a virtual display, a container) makes the sound libraries print pages of errors.
bool SoundLikelyAvailable() {
    namespace fs = std::filesystem;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ignored;
    if (fs::exists("/dev/snd", ignored)) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    return fs::exists(fs::path(runtime) / "pulse" / "native", ignored) ||
           fs::exists(fs::path(runtime) / "pipewire-0", ignored);
}

}  // namespace

AudioOutput::~AudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOutput::Open(std::string& error) {
    if (!SoundLikelyAvailable()) {
        error = "no sound device or sound server";
        return false;
    }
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
