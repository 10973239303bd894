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
//
// The sum is taken down by kHeadroom, so one full-scale clip passes untouched, and a peak
// limiter holds many voices together under kCeiling instead of clipping them: its gain drops
// at once to meet a louder peak and recovers over kLimiterRelease, so it scales whole
// stretches of the waveform rather than flattening their tops.
class AudioMixer {
public:
    using VoiceId = uint64_t;
    static constexpr int kMaxVoices = 48;
    static constexpr float kHeadroom = 0.5f;         // -6 dB
    static constexpr float kCeiling = 0.89f;         // -1 dBFS
    static constexpr float kLimiterRelease = 0.12f;  // seconds for the gain to recover by 1/e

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
    // Headroom, listener volume and the limiter over the summed voices.
    void Master(float* out, int frames);

    std::shared_ptr<const AudioClipLibrary> clips_;
    std::atomic<float> masterVolume_{1.0f};

    std::mutex queueMutex_;
    std::vector<Command> queue_;  // guarded by queueMutex_

    // Audio thread only.
    std::vector<Command> pending_;
    std::vector<Voice> voices_;
    float limiterPeak_ = 0.0f;  // the held peak the limiter's gain follows
};

}  // namespace stackfort
