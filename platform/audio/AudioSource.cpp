/*
 * Lets a scene object play a named clip through its scene's AudioSystem and judge from the clock
 * whether it still sounds. Read checks the clip name against the synthesised library when a field
 * is set. Play takes a voice id from the system and records the start time and length, which
 * isPlaying later compares with unscaled time; the mixer is not asked.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"

namespace stackfort {

void FieldCodec<AudioClipName>::Read(AudioClipName& field, DataView value, FieldReader& reader) {
    if (!value.IsText()) return reader.Error("expected the name of an audio clip");
    const std::string name = value.AsText();
    const auto library = AudioClipLibrary::Synthesised();
    // An empty name passes unchecked; Play then starts a voice only if the lookup finds a clip.
    if (!name.empty() && !library->Find(name)) {
        std::string known;
        for (const AudioClip& clip : library->clips())
            known += (known.empty() ? "" : ", ") + clip.name;
        return reader.Error("unknown audio clip \"" + name + "\" (there are: " + known + ")");
    }
    field.name = name;
}

void AudioSource::Declare(Declaration<AudioSource>& d) {
    d.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Min(0)
        .Field("pitch", &AudioSource::pitch)
        .Min(0)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    AudioSystem& audio = scene().System<AudioSystem>();
    // The old voice must stop before voice_ is overwritten, or its id would be lost and a looping
    // one could no longer be stopped.
    if (playing_) audio.Stop(voice_);
    playing_ = false;
    const AudioClip* found = audio.clips().Find(clip.name);
    if (!found) return;
    // The declared minimum lets pitch be 0, and the division below needs more: at 0, a 2 s clip
    // counts as 200 s long.
    const float safePitch = std::max(pitch, 0.01f);
    voice_ = audio.Play(*found, volume, safePitch, loop);
    playing_ = true;
    startedAt_ = scene().time().unscaledTime;
    duration_ = found->duration() / safePitch;
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    if (auto* audio = scene().FindSystem<AudioSystem>()) audio->Stop(voice_);
}

float AudioSource::PlayingSeconds() const {
    return static_cast<float>(scene().time().unscaledTime - startedAt_);
}

bool AudioSource::isPlaying() const {
    // A loop set after Play counts here at once, though the voice keeps the setting it was started
    // with.
    return playing_ && (loop || PlayingSeconds() < duration_);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace stackfort
