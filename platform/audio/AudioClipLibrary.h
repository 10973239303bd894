#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stackfort {

// A sound: mono float samples in -1..1 at AudioClipLibrary::kSampleRate.
struct AudioClip {
    std::string name;
    std::vector<float> samples;
    float duration() const;
};

// The game's named sounds, synthesised from code once per process (no asset files):
// "shot", "explosion", "coin", "build", "mining", "footstep", "win", "death", "click",
// "upgrade", "waveStart", "hit", "complete". Immutable once built, so the audio thread reads it
// freely.
class AudioClipLibrary {
public:
    static constexpr int kSampleRate = 44100;

    static std::shared_ptr<const AudioClipLibrary> Synthesised();

    const AudioClip* Find(std::string_view name) const;
    const std::vector<AudioClip>& clips() const { return clips_; }

    void Add(AudioClip clip) { clips_.push_back(std::move(clip)); }

private:
    std::vector<AudioClip> clips_;
};

}  // namespace stackfort
