#pragma once

#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"

namespace stackfort {

// The name of a clip of the synthesised library; scene files are checked against it.
struct AudioClipName {
    std::string name;
};

template <>
struct FieldCodec<AudioClipName> : PlainCodec<AudioClipName> {
    static void Read(AudioClipName& field, DataView value, FieldReader& reader);
    static void Write(const AudioClipName& field, DataWriter& out) { out.Text(field.name); }
};

// Plays a clip of the scene's AudioSystem. Play restarts a playing source; disabling or
// destroying it stops it. Volume, pitch and loop take effect at the next Play. Audio runs in
// real time: a time scale of 0 does not pause it.
class AudioSource : public Component {
public:
    static constexpr std::string_view kTypeName = "AudioSource";
    static void Declare(Declaration<AudioSource>& d);

    AudioClipName clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;  // plays each time it is enabled

    void Play();
    void Stop();
    // From Play until Stop, or until a non-looping clip has run its length.
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    float PlayingSeconds() const;

    AudioMixer::VoiceId voice_ = 0;
    bool playing_ = false;
    double startedAt_ = 0.0;  // unscaled scene time
    float duration_ = 0.0f;   // of the clip at the pitch it was started with
};

}  // namespace stackfort
