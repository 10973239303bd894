/*
 * Builds short sound effects from arithmetic alone. Each recipe function adds tones and noise
 * bursts into a zeroed buffer that Make has already sized, and Finish then normalises the sum and
 * fades its end. BuildLibrary runs the recipes in turn, and Synthesised keeps the result in a
 * static that its callers share. Recipes may start layers at different times and let them overlap,
 * since AddTone and AddNoise add to what is there and stop at the buffer's end.
 */
#include "platform/audio/AudioClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stackfort {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kRate = static_cast<float>(AudioClipLibrary::kSampleRate);

enum class Wave { Sine, Triangle, Square };

// A fixed generator, so every run synthesises the same sounds.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 0 to 16777215, which a float holds exactly; dividing by
        // 8388608 gives 0 to just under 2, so the result runs from -1 up to but not including 1.
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

float Oscillator(Wave wave, float phase) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(phase * kTwoPi);
        case Wave::Triangle:
            // Measures the distance to the nearest whole phase: 0 gives 1, 0.25 gives 0 and 0.5
            // gives -1.
            return 1.0f - 4.0f * std::abs(phase - std::floor(phase + 0.5f));
        case Wave::Square:
            // Softened so it buzzes instead of clicking.
            return std::tanh(3.0f * std::sin(phase * kTwoPi));
    }
    return 0.0f;
}

size_t SampleAt(float seconds) {
    // Clamped first, because converting a negative float to an unsigned type is undefined.
    return static_cast<size_t>(std::max(seconds, 0.0f) * kRate);
}

// Attack of a few milliseconds, then exponential decay with time constant `decay`.
float Envelope(float t, float decay) {
    constexpr float kAttack = 0.003f;
    return t < kAttack ? t / kAttack : std::exp(-(t - kAttack) / decay);
}

// A tone gliding exponentially from `from` Hz to `to` Hz.
void AddTone(std::vector<float>& out, float start, float duration, float from, float to,
             float amplitude, float decay, Wave wave = Wave::Sine) {
    const size_t first = SampleAt(start);
    const size_t last = std::min(out.size(), SampleAt(start + duration));
    float phase = 0.0f;
    for (size_t i = first; i < last; ++i) {
        const float t = static_cast<float>(i - first) / kRate;
        // Equal times give equal frequency ratios, so halfway from 220 to 90 Hz is about 141 Hz,
        // not 155. Both ends must be above 0.
        const float frequency = from * std::pow(to / from, t / duration);
        // Phase is summed step by step because the frequency changes; frequency times t would give
        // the wrong pitch during a glide. Wrapping it to 0..1 keeps float precision over long
        // tones.
        phase += frequency / kRate;
        phase -= std::floor(phase);
        out[i] += amplitude * Envelope(t, decay) * Oscillator(wave, phase);
    }
}

// Noise through a one-pole low-pass; `brightness` near 1 keeps the hiss, near 0 a rumble.
void AddNoise(std::vector<float>& out, float start, float duration, float amplitude, float decay,
              float brightness, uint32_t seed) {
    Noise noise(seed);
    const size_t first = SampleAt(start);
    const size_t last = std::min(out.size(), SampleAt(start + duration));
    float filtered = 0.0f;
    for (size_t i = first; i < last; ++i) {
        const float t = static_cast<float>(i - first) / kRate;
        // Moves a fraction of the way to the new value: at 0.08 each sample closes 8% of the gap,
        // so fast changes are mostly lost.
        filtered += brightness * (noise.Next() - filtered);
        out[i] += amplitude * Envelope(t, decay) * filtered;
    }
}

// Scales to a common peak and fades the last few milliseconds so no clip ends in a click.
void Finish(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::abs(s));
    const float gain = loudest > 0.0f ? peak / loudest : 0.0f;
    const size_t fade = std::min(samples.size(), SampleAt(0.005f));
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t fromEnd = samples.size() - 1 - i;
        // For a clip of at least 220 samples, fade is 220: the last sample is multiplied by 0 and
        // the one 110 before it by 0.5.
        const float tail = fromEnd < fade ? static_cast<float>(fromEnd) / fade : 1.0f;
        samples[i] *= gain * tail;
    }
}

AudioClip Make(std::string name, float seconds, void (*compose)(std::vector<float>&)) {
    AudioClip clip{std::move(name), std::vector<float>(SampleAt(seconds), 0.0f)};
    compose(clip.samples);
    // Since each clip is scaled to peak 0.7, amplitudes in a recipe set only the balance between
    // its layers.
    Finish(clip.samples, 0.7f);
    return clip;
}

void Shot(std::vector<float>& s) {
    AddNoise(s, 0.0f, 0.14f, 1.0f, 0.03f, 0.6f, 11);
    AddTone(s, 0.0f, 0.14f, 220.0f, 90.0f, 0.6f, 0.05f);
}

void Explosion(std::vector<float>& s) {
    AddNoise(s, 0.0f, 0.9f, 1.0f, 0.25f, 0.08f, 23);
    AddTone(s, 0.0f, 0.9f, 70.0f, 35.0f, 0.5f, 0.3f);
}

void Coin(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.08f, 988.0f, 988.0f, 0.5f, 0.05f, Wave::Square);
    AddTone(s, 0.07f, 0.18f, 1319.0f, 1319.0f, 0.5f, 0.08f, Wave::Square);
}

void Build(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.16f, 180.0f, 120.0f, 0.8f, 0.04f);
    AddNoise(s, 0.0f, 0.05f, 0.5f, 0.02f, 0.3f, 37);
}

void Mining(std::vector<float>& s) {
    // The upper two partials are not whole multiples of the lowest, which sounds metallic, and the
    // higher ones die away sooner.
    AddTone(s, 0.0f, 0.3f, 1250.0f, 1250.0f, 0.5f, 0.12f);
    AddTone(s, 0.0f, 0.3f, 2710.0f, 2710.0f, 0.3f, 0.07f);
    AddTone(s, 0.0f, 0.3f, 4020.0f, 4020.0f, 0.2f, 0.05f);
    AddNoise(s, 0.0f, 0.03f, 0.6f, 0.01f, 0.9f, 41);
}

void Footstep(std::vector<float>& s) {
    AddNoise(s, 0.0f, 0.09f, 1.0f, 0.025f, 0.15f, 53);
}

void Win(std::vector<float>& s) {
    // Notes start 0.15 s apart and last 0.45 s, so they overlap, and the fourth ends at 0.9 s, the
    // clip's length.
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i)
        AddTone(s, 0.15f * i, 0.45f, notes[i], notes[i], 0.5f, 0.2f, Wave::Triangle);
}

void Death(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.9f, 440.0f, 110.0f, 0.6f, 0.5f, Wave::Triangle);
    // Detuned by 3 Hz at the start and 1 Hz at the end, so the two tones beat slowly against each
    // other.
    AddTone(s, 0.0f, 0.9f, 443.0f, 111.0f, 0.3f, 0.5f, Wave::Square);
}

void Click(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.04f, 1800.0f, 1800.0f, 0.6f, 0.008f);
    AddNoise(s, 0.0f, 0.01f, 0.3f, 0.003f, 0.8f, 67);
}

void Upgrade(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.5f, 400.0f, 1200.0f, 0.5f, 0.3f, Wave::Triangle);
    AddTone(s, 0.0f, 0.5f, 800.0f, 2400.0f, 0.2f, 0.25f);
}

void WaveStart(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.3f, 330.0f, 330.0f, 0.5f, 0.25f, Wave::Square);
    AddTone(s, 0.25f, 0.45f, 440.0f, 440.0f, 0.5f, 0.3f, Wave::Square);
}

// A thump under a rising major arpeggio: something has been finished.
void Complete(std::vector<float>& s) {
    AddTone(s, 0.0f, 0.2f, 160.0f, 110.0f, 0.7f, 0.06f);
    const float notes[] = {659.25f, 830.61f, 987.77f};
    for (int i = 0; i < 3; ++i)
        AddTone(s, 0.06f + 0.09f * i, 0.45f, notes[i], notes[i], 0.4f, 0.18f, Wave::Triangle);
}

void Hit(std::vector<float>& s) {
    AddNoise(s, 0.0f, 0.12f, 0.8f, 0.03f, 0.4f, 71);
    AddTone(s, 0.0f, 0.12f, 150.0f, 80.0f, 0.6f, 0.04f);
}

std::shared_ptr<const AudioClipLibrary> BuildLibrary() {
    auto library = std::make_shared<AudioClipLibrary>();
    library->Add(Make("shot", 0.14f, Shot));
    library->Add(Make("explosion", 0.9f, Explosion));
    library->Add(Make("coin", 0.25f, Coin));
    library->Add(Make("build", 0.16f, Build));
    library->Add(Make("mining", 0.3f, Mining));
    library->Add(Make("footstep", 0.09f, Footstep));
    library->Add(Make("win", 0.9f, Win));
    library->Add(Make("death", 0.9f, Death));
    library->Add(Make("click", 0.04f, Click));
    library->Add(Make("upgrade", 0.5f, Upgrade));
    library->Add(Make("waveStart", 0.7f, WaveStart));
    library->Add(Make("hit", 0.12f, Hit));
    library->Add(Make("complete", 0.7f, Complete));
    return library;
}

}  // namespace

float AudioClip::duration() const {
    return static_cast<float>(samples.size()) / kRate;
}

std::shared_ptr<const AudioClipLibrary> AudioClipLibrary::Synthesised() {
    // Initialised on the first call, and only once even if threads race.
    static const std::shared_ptr<const AudioClipLibrary> library = BuildLibrary();
    return library;
}

const AudioClip* AudioClipLibrary::Find(std::string_view name) const {
    for (const AudioClip& clip : clips_) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

}  // namespace stackfort
