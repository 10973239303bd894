/*
 * Turns queued commands into voices and voices into samples. Play, Stop and StopAll only append a
 * command; Mix takes the whole batch, applies it in order to voices_, adds each voice into a
 * cleared buffer and passes the sum through Master. After construction, voices and limiter state
 * are touched only on the Mix side and so need no lock, while the master volume crosses over as an
 * atomic.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace stackfort {

AudioMixer::AudioMixer(std::shared_ptr<const AudioClipLibrary> clips) : clips_(std::move(clips)) {
    voices_.reserve(kMaxVoices);
    queue_.reserve(64);
    pending_.reserve(64);
}

void AudioMixer::Push(const Command& command) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(command);
}

void AudioMixer::Play(VoiceId voice, const AudioClip& clip, float volume, float pitch, bool loop) {
    // The pitch floor keeps the position moving forward, so a one-shot voice reaches its end.
    Push(Command{Command::Kind::Play, voice, &clip, std::max(volume, 0.0f), std::max(pitch, 0.01f),
                 loop});
}

void AudioMixer::Stop(VoiceId voice) {
    Push(Command{Command::Kind::Stop, voice});
}

void AudioMixer::StopAll() {
    Push(Command{Command::Kind::StopAll});
}

void AudioMixer::SetMasterVolume(float volume) {
    masterVolume_.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

void AudioMixer::Apply(const Command& command) {
    switch (command.kind) {
        case Command::Kind::Play:
            return StartVoice(command);
        case Command::Kind::Stop:
            std::erase_if(voices_, [&](const Voice& v) { return v.id == command.voice; });
            return;
        case Command::Kind::StopAll:
            voices_.clear();
            return;
    }
}

void AudioMixer::StartVoice(const Command& command) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == command.voice; });
    // New voices are appended and erasing keeps their order, so the front is the oldest.
    if (voices_.size() >= static_cast<size_t>(kMaxVoices)) voices_.erase(voices_.begin());
    voices_.push_back(
        Voice{command.voice, command.clip, 0.0, command.volume, command.pitch, command.loop});
}

bool AudioMixer::MixVoice(Voice& voice, float* out, int frames) {
    const std::vector<float>& samples = voice.clip->samples;
    const double length = static_cast<double>(samples.size());
    if (samples.empty()) return false;
    for (int i = 0; i < frames; ++i) {
        if (voice.position >= length) {
            if (!voice.loop) return false;
            // Subtracting keeps the fraction past the end, so a loop stays in time: length 100 and
            // position 100.5 give 0.5.
            voice.position -= length;
        }
        // Linear interpolation between neighbours keeps pitched voices smooth.
        const size_t index = static_cast<size_t>(voice.position);
        const float fraction = static_cast<float>(voice.position - static_cast<double>(index));
        // At the last sample a loop blends towards sample 0 so that the seam is smooth; a one-shot
        // has no neighbour there and holds.
        const size_t nextIndex = index + 1 < samples.size() ? index + 1 : (voice.loop ? 0 : index);
        const float sample = samples[index] + (samples[nextIndex] - samples[index]) * fraction;
        out[i] += sample * voice.volume;
        voice.position += voice.pitch;
    }
    return voice.loop || voice.position < length;
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    {
        std::lock_guard lock(queueMutex_);
        // pending_ was cleared by the previous Mix, so the queue gets back an empty vector that
        // keeps its capacity.
        pending_.swap(queue_);
    }
    for (const Command& command : pending_)
        Apply(command);
    pending_.clear();

    std::fill(out, out + frames, 0.0f);
    std::erase_if(voices_, [&](Voice& voice) { return !MixVoice(voice, out, frames); });
    Master(out, frames);
}

void AudioMixer::Master(float* out, int frames) {
    static const float kReleasePerSample =
        std::exp(-1.0f / (kLimiterRelease * AudioClipLibrary::kSampleRate));
    const float gain = masterVolume() * kHeadroom;
    for (int i = 0; i < frames; ++i) {
        const float sample = out[i] * gain;
        // The held peak jumps to any louder sample, so none exceeds the ceiling, and decays
        // slowly, so the gain does not follow the waveform within a cycle.
        limiterPeak_ = std::max(std::abs(sample), limiterPeak_ * kReleasePerSample);
        // Two aligned full-scale voices sum to 2, become 1 after headroom at volume 1, and leave
        // at 0.89.
        const float limit = limiterPeak_ > kCeiling ? kCeiling / limiterPeak_ : 1.0f;
        out[i] = std::clamp(sample * limit, -kCeiling, kCeiling);  // rounding's last bit
    }
}

}  // namespace stackfort
