#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioClipLibrary.h"

namespace stackfort {

// Sums the playing voices into a mono float stream at 44.1 kHz. The game thread sends
// commands (play, stop, volume); the audio thread pulls samples with Mix. Commands wait in a
// mutex-guarded queue that Mix swaps out in O(1), so neither side holds the lock for long and
// Mix does not allocate. Shared by pointer so a device callback can outlive the scene.
class AudioMixer {
public:
    using VoiceId = uint64_t;
    static constexpr int kMaxVoices = 48;

    explicit AudioMixer(std::shared_ptr<const AudioClipLibrary> clips);

    // Game thread. `clip` must belong to the library. Starting a voice beyond kMaxVoices
    // replaces the oldest one.
    void Play(VoiceId voice, const AudioClip& clip, float volume, float pitch, bool loop);
    void Stop(VoiceId voice);
    void StopAll();
    // The listener's volume, 0..1, applied to the whole mix.
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_.load(std::memory_order_relaxed); }

    // Audio thread (or a test): writes `frames` mono samples in -1..1.
    void Mix(float* out, int frames);

private:
    struct Command {
        enum class Kind { Play, Stop, StopAll } kind;
        VoiceId voice = 0;
        const AudioClip* clip = nullptr;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
    };
    struct Voice {
        VoiceId id = 0;
        const AudioClip* clip = nullptr;
        double position = 0.0;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
    };

    void Push(const Command& command);
    void Apply(const Command& command);
    void StartVoice(const Command& command);
    // Adds one voice into out; false when it has finished.
    static bool MixVoice(Voice& voice, float* out, int frames);

    std::shared_ptr<const AudioClipLibrary> clips_;
    std::atomic<float> masterVolume_{1.0f};

    std::mutex queueMutex_;
    std::vector<Command> queue_;  // guarded by queueMutex_

    // Audio thread only.
    std::vector<Command> pending_;
    std::vector<Voice> voices_;
};

}  // namespace stackfort
