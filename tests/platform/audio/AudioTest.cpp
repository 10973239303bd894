/*
 * Checks sounds without a device: the tests call Mix themselves and measure the samples it writes.
 * Two clocks run apart here. Pull moves the voices on by a number of samples, while Scene::Step
 * moves on the time by which isPlaying decides that a one-shot is over. A test that needs both
 * must advance both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace stackfort {
namespace {

// About 23 ms at 44.1 kHz: one device callback's worth.
constexpr int kBlock = 1024;

// The squares are summed in double so that long buffers lose little precision. An empty buffer
// gives 0, where the division would give NaN.
float Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

// Largest distance from zero on either side, so a result of exactly 0 means that every sample is
// silent. An empty buffer also gives 0.
float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

TEST(AudioClipLibrary, HoldsEveryGameSoundAsAudibleBoundedSamples) {
    const auto library = AudioClipLibrary::Synthesised();
    EXPECT_EQ(library, AudioClipLibrary::Synthesised()) << "built once per process";
    for (const char* name : {"shot", "explosion", "coin", "build", "mining", "footstep", "win",
                             "death", "click", "upgrade", "waveStart", "hit", "complete"}) {
        const AudioClip* clip = library->Find(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->duration(), 0.02f) << name;
        EXPECT_LT(clip->duration(), 1.5f) << name;
        EXPECT_GT(Rms(clip->samples), 0.02f) << name << " is too quiet";
        EXPECT_LE(Peak(clip->samples), 1.0f) << name;
        // A clip that stopped far from zero would jump to silence in one sample, which is heard as
        // a click.
        EXPECT_LT(std::abs(clip->samples.back()), 0.01f) << name << " ends in a click";
    }
    EXPECT_EQ(library->Find("trumpet"), nullptr);
}

struct AudioFixture : ::testing::Test {
    Scene scene;
    // Both references come from scene, which has to be declared before them.
    AudioSystem& audio = scene.System<AudioSystem>();
    AudioSource& source = scene.CreateObject("Gun").AddComponent<AudioSource>();

    AudioFixture() {
        source.clip.name = "explosion";
        // One frame runs before each test body, so the tests call Play in a scene that is already
        // running.
        scene.Step(1.0f / 60.0f);
    }

    std::vector<float> Pull(int frames = kBlock) {
        // The filler of 123 shows whether Mix overwrites the buffer: samples left alone or merely
        // added to would fail the checks for silence.
        std::vector<float> out(frames, 123.0f);
        audio.Mix(out.data(), frames);
        return out;
    }
};

TEST_F(AudioFixture, APlayingSourceIsHeardUntilItIsStopped) {
    EXPECT_EQ(Peak(Pull()), 0.0f) << "silence before anything plays";
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_GT(Rms(Pull()), 0.01f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Peak(Pull()), 0.0f);
}

TEST_F(AudioFixture, ListenerVolumeScalesEverythingAndZeroMutes) {
    audio.SetListenerVolume(0.0f);
    source.Play();
    EXPECT_EQ(Peak(Pull()), 0.0f);

    // The same clip from its start at full and at half volume.
    audio.SetListenerVolume(1.0f);
    // Play on a source that is already playing must replace its voice and begin the clip again. If
    // the old voice went on, the blocks would hold different stretches or a sum, and the
    // comparison by sample below would fail.
    source.Play();
    const std::vector<float> full = Pull();
    audio.SetListenerVolume(0.5f);
    source.Play();
    const std::vector<float> half = Pull();
    // Guards the loop below, which two silent blocks would also pass.
    ASSERT_GT(Peak(full), 0.05f);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_NEAR(half[i], full[i] * 0.5f, 1e-6f) << i;

    // Volumes above the range are clamped: 7 is stored as 1.
    audio.SetListenerVolume(7.0f);
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 1.0f);
}

TEST_F(AudioFixture, ASilentSourceOrADisabledOneIsNotHeard) {
    source.volume = 0.0f;
    source.Play();
    EXPECT_EQ(Peak(Pull()), 0.0f);
    source.volume = 1.0f;
    source.Play();
    // Disabled while its voice is sounding, so the voice has to end at once, with no frame in
    // between.
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Peak(Pull()), 0.0f) << "disabling stops it";
    source.Play();
    EXPECT_FALSE(source.isPlaying()) << "a disabled source does not start";
    EXPECT_EQ(Peak(Pull()), 0.0f);
}

TEST_F(AudioFixture, AOneShotEndsAfterItsLengthInRealTimeAndALoopGoesOn) {
    source.clip.name = "shot";
    // Pull gives one float per frame, so the clip's sample count is also its length in frames.
    const int clipFrames = static_cast<int>(audio.clips().Find("shot")->samples.size());
    source.Play();
    // This takes the whole clip in one call, so the next block has to be silent.
    EXPECT_GT(Rms(Pull(clipFrames)), 0.01f);
    EXPECT_EQ(Peak(Pull()), 0.0f) << "the voice ends with its clip";

    // isPlaying counts real time, so a paused game still hears its sounds end.
    scene.time().timeScale = 0.0f;
    source.Play();
    // Six frames of 1/60 s make 0.1 s. The three further down bring it to 0.15 s, just past the
    // clip's 0.14 s.
    for (int i = 0; i < 6; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(source.isPlaying()) << "0.1 s into a 0.14 s clip";
    for (int i = 0; i < 3; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_FALSE(source.isPlaying());

    source.loop = true;
    source.Play();
    // Three clip lengths are thrown away first, so what is heard next can come only from a loop.
    // The 60 frames after it do the same for isPlaying: one second is about seven times the clip.
    Pull(clipFrames * 3);
    EXPECT_GT(Rms(Pull()), 0.01f);
    for (int i = 0; i < 60; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioFixture, PlayOnAwakeStartsTheSourceWhenItIsEnabled) {
    auto& ambience = scene.CreateObject("Ambience").AddComponent<AudioSource>();
    EXPECT_FALSE(ambience.isPlaying());
    ambience.SetEnabled(false);
    ambience.clip.name = "win";
    // Set while the source is disabled, so that enabling it is what starts the sound. Nothing here
    // calls Play.
    ambience.playOnAwake = true;
    ambience.SetEnabled(true);
    EXPECT_TRUE(ambience.isPlaying());
    EXPECT_GT(Rms(Pull()), 0.01f);
}

TEST_F(AudioFixture, ManyLoudVoicesAreLimitedUnderTheCeilingNotClipped) {
    const AudioClip& boom = *audio.clips().Find("explosion");
    // Asks for ten voices more than the mixer's maximum, which also covers a full mixer. The third
    // argument differs each time, so the voices are not identical copies.
    for (int i = 0; i < AudioMixer::kMaxVoices + 10; ++i)
        audio.Play(boom, 1.0f, 1.0f + 0.01f * i, false);
    const std::vector<float> out = Pull(4 * kBlock);
    EXPECT_LE(Peak(out), AudioMixer::kCeiling + 1e-6f);
    EXPECT_GT(Rms(out), 0.1f);
    // Clipping flattens the loud stretches into long runs of samples at the ceiling; the
    // limiter holds it only while the sum is still rising to its loudest.
    int run = 0, longestRun = 0;
    for (float s : out) {
        // Counts neighbouring samples within 1e-4 of the ceiling, and any lower sample sets the
        // count back to 0. The limit of 64 samples is about 1.5 ms at 44.1 kHz.
        run = std::abs(s) > AudioMixer::kCeiling - 1e-4f ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    EXPECT_LT(longestRun, 64) << "flattened for more than the attack of the loudest peak";
}

TEST_F(AudioFixture, OneFullScaleVoicePassesWithHeadroomAndUntouchedByTheLimiter) {
    const AudioClip& boom = *audio.clips().Find("explosion");
    audio.Play(boom, 1.0f, 1.0f, false);
    const std::vector<float> out = Pull();
    // With a single voice the output must be the clip times kHeadroom and nothing else; any gain
    // reduction by the limiter would show as a difference.
    for (int i = 0; i < kBlock; ++i)
        ASSERT_NEAR(out[i], boom.samples[i] * AudioMixer::kHeadroom, 1e-6f) << i;
}

TEST_F(AudioFixture, TheLimiterLetsGoAfterALoudBurst) {
    const AudioClip& boom = *audio.clips().Find("explosion");
    for (int i = 0; i < 30; ++i)
        audio.Play(boom, 1.0f, 1.0f + 0.01f * i, false);
    Pull(4 * kBlock);
    // Ends the burst's voices, so the second that follows holds no sound and the limiter has time
    // to recover. Without that wait the new voice could still be turned down.
    audio.mixer()->StopAll();
    Pull(AudioClipLibrary::kSampleRate);  // a second of silence
    audio.Play(boom, 1.0f, 1.0f, false);
    const std::vector<float> out = Pull();
    // The tolerance is a hundred times that of the single voice test, which leaves room for a gain
    // not quite back at one.
    for (int i = 0; i < kBlock; ++i)
        ASSERT_NEAR(out[i], boom.samples[i] * AudioMixer::kHeadroom, 1e-4f) << i;
}

TEST_F(AudioFixture, TheMixerOutlivesItsSceneInSilence) {
    // Declared outside the block so that this shared pointer keeps the mixer alive after the scene
    // is destroyed at the closing brace.
    std::shared_ptr<AudioMixer> mixer;
    {
        Scene other;
        auto& loud = other.CreateObject("Horn").AddComponent<AudioSource>();
        loud.clip.name = "waveStart";
        // A looping sound would not end by itself, so the silence below must come from the end of
        // the scene.
        loud.loop = true;
        other.Step(1.0f / 60.0f);
        loud.Play();
        mixer = other.System<AudioSystem>().mixer();
    }
    // Filled with ones, so the mixer has to write the silence and cannot just return early.
    std::vector<float> out(kBlock, 1.0f);
    mixer->Mix(out.data(), kBlock);
    EXPECT_EQ(Peak(out), 0.0f);
}

TEST(AudioSource, SceneFilesNameKnownClipsOnly) {
    ComponentRegistry registry;
    registry.Add<AudioSource>();
    // The clip text is pasted into the JSON as it stands, which is why the strings carry their own
    // quotes. The bare 3 therefore arrives as a number and is refused for its type, while kazoo is
    // refused as an unknown name.
    struct Case {
        const char* clip;
        bool loads;
    };
    for (const Case& c :
         {Case{"\"coin\"", true}, Case{"\"\"", true}, Case{"\"kazoo\"", false}, Case{"3", false}}) {
        Scene scene;
        SceneLoader loader(registry, "/nonexistent");
        const std::string text = std::string(R"({"objects": [{"name": "Coin", "components": [
            {"type": "AudioSource", "clip": )") +
                                 c.clip + "}]}]}";
        EXPECT_EQ(loader.LoadText(scene, text, "coin.json"), c.loads) << c.clip;
        if (!c.loads) {
            // Stops here if there is no error, since front() on an empty list is undefined.
            ASSERT_FALSE(loader.errors().empty());
            EXPECT_NE(loader.errors().front().find("clip"), std::string::npos)
                << loader.errors().front();
        }
    }
}

}  // namespace
}  // namespace stackfort
