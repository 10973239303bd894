#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace stackfort {

class AudioMixer;

// The sound card, fed from a scene's mixer on SDL's audio thread. Without a device (a virtual
// display, a build server) it stays closed and the game carries on silently.
class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // False with the reason when no device opens.
    bool Open(std::string& error);

    // The mixer to pull from (null: silence). Swapped while the audio thread is held.
    void SetMixer(std::shared_ptr<AudioMixer> mixer);

private:
    static void Fill(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace stackfort
