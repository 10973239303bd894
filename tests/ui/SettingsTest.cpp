/*
 * Tests the settings controls in a scene built from JSON. The fixture loads that scene and steps
 * one frame, so each test begins after the components have started and saved their defaults. Tests
 * then call the components directly and check that their effects agree: the saved flag, the
 * listener's volume or the haptic pulses, and which child object is shown.
 */
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "tests/services/ServiceTestScene.h"
#include "ui/SettingsController.h"
#include "ui/SoundControllerButton.h"
#include "ui/SoundManager.h"
#include "ui/VibrationController.h"

namespace stackfort {
namespace {

// The toggles come before the settings button in scene order, so they start first: the
// default must already be there.
Json SettingsScene() {
    // The isOpen parameter picks the state by value; the controller is expected to write 1 to open
    // and 2 to close, not 0.
    const Json animator = {{"type", "Animator"},
                           {"layers",
                            {{{"name", "Panel"},
                              {"parameter", "isOpen"},
                              {"states",
                               {{{"name", "Closed"}, {"value", 0}},
                                {{"name", "Opening"}, {"value", 1}},
                                {{"name", "Closing"}, {"value", 2}}}}}}}};
    return Json::array(
        {Obj("Sounds",
             {{{"type", "SoundManager"},
               {"buildSound", "Sounds/Build"},
               {"clickUISound", "Sounds/Click"}}},
             {Obj("Build", {{{"type", "AudioSource"}, {"clip", "build"}}}),
              Obj("Click", {{{"type", "AudioSource"}, {"clip", "click"}}})}),
         Obj("Sound",
             {{{"type", "SoundControllerButton"},
               {"soundOn", "Sound/On"},
               {"soundOff", "Sound/Off"},
               {"_soundManager", "Sounds"}}},
             {Obj("On"), Obj("Off")}),
         Obj("Vibration",
             {{{"type", "VibrationController"},
               {"vibrationOn", "Vibration/On"},
               {"vibrationOff", "Vibration/Off"}}},
             {Obj("On"), Obj("Off")}),
         Obj("Panel", {animator}),
         Obj("Settings", {{{"type", "SettingsController"}, {"animators", {"Panel"}}}})});
}

class Settings : public ::testing::Test {
protected:
    Settings() : game(save.get()) {
        game.Load(SettingsScene());
        game.Frames(1);
    }
    float Volume() { return game.scene().System<AudioSystem>().listenerVolume(); }
    AudioSource& Source(std::string_view path) { return game.Get<AudioSource>(path); }

    // game takes the save while it is constructed, so save has to stay declared before it.
    TempSave save;
    ServiceTestScene game;
};

TEST_F(Settings, AFreshInstallationStartsWithSoundAndVibrationOn) {
    EXPECT_EQ(save.store().GetInt("SoundEnable"), 1);
    EXPECT_EQ(save.store().GetInt("VibrationEnable"), 1);
    EXPECT_TRUE(game.Shown("Sound/On"));
    EXPECT_FALSE(game.Shown("Sound/Off"));
    EXPECT_TRUE(game.Shown("Vibration/On"));
    EXPECT_EQ(Volume(), 1.0f);
}

// Sound starts on, so the first ChangeSound turns it off. No frame is stepped before the checks,
// so the save, the volume, the icons and the click must change within the call.
TEST_F(Settings, SoundOffMutesTheListenerAndTheClickIsHeardOnlyWhenTurningItOn) {
    auto& sound = game.Get<SoundControllerButton>("Sound");
    sound.ChangeSound();
    EXPECT_EQ(save.store().GetInt("SoundEnable"), 0);
    EXPECT_EQ(Volume(), 0.0f);
    EXPECT_TRUE(game.Shown("Sound/Off"));
    EXPECT_FALSE(Source("Sounds/Click").isPlaying());
    sound.ChangeSound();
    EXPECT_EQ(Volume(), 1.0f);
    EXPECT_TRUE(Source("Sounds/Click").isPlaying());
}

// The count must still be 0 after switching off, so the single pulse at the end belongs to
// switching on.
TEST_F(Settings, VibrationBackOnPulsesOnceAndGoingOffDoesNot) {
    auto& vibration = game.Get<VibrationController>("Vibration");
    vibration.ChangeVibration();
    EXPECT_EQ(game.haptics.pulses, 0);
    EXPECT_EQ(save.store().GetInt("VibrationEnable"), 0);
    EXPECT_TRUE(game.Shown("Vibration/Off"));
    vibration.ChangeVibration();
    EXPECT_EQ(game.haptics.pulses, 1);
    EXPECT_EQ(save.store().GetInt("VibrationEnable"), 1);
}

TEST_F(Settings, ThePanelOpensAndClosesThroughItsAnimators) {
    auto& settings = game.Get<SettingsController>("Settings");
    auto& animator = game.Get<Animator>("Panel");
    settings.ChangeSettings();
    EXPECT_EQ(animator.GetInteger("isOpen"), 1);
    EXPECT_TRUE(settings.IsOpenSettings());
    settings.ChangeSettings();
    EXPECT_EQ(animator.GetInteger("isOpen"), 2);
    EXPECT_FALSE(settings.IsOpenSettings());
}

TEST_F(Settings, TenBuildSoundRequestsWithinAFewFramesGiveOneSoundAfterTheFirst) {
    auto& sounds = game.Get<SoundManager>("Sounds");
    AudioSource& build = Source("Sounds/Build");
    // The clock is read before the first request. Nine single-frame steps lead to the tenth, 9 /
    // 60 = 0.15 s, and the sound must still be waiting then, so the delay has to be longer.
    const double first = game.scene().time().time;
    // One request a frame, the last 0.15 s after the first.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) game.Frames(1);
        sounds.PlaySoundBuild();
        EXPECT_FALSE(build.isPlaying());
    }
    // The one-second limit ends the loop even if the sound never starts.
    while (!build.isPlaying() && game.scene().time().time - first < 1.0)
        game.Frames(1);
    const double heard = game.scene().time().time - first;
    // Playback is noticed only between whole frames, so the time may be off by up to 1.5 frames,
    // or 0.025 s.
    EXPECT_NEAR(heard, SoundManager::kBuildSoundDelay, 1.5 * ServiceTestScene::kFrame);
    // The requests that came while it waited were dropped, not queued behind it.
    build.Stop();
    // With the clip stopped, any playback after these 30 frames, half a second, would come from
    // another request.
    game.Frames(30);
    EXPECT_FALSE(build.isPlaying());
}

TEST_F(Settings, NoBuildSoundIsQueuedWhileSoundIsOff) {
    game.Get<SoundControllerButton>("Sound").SoundOff();
    game.Get<SoundManager>("Sounds").PlaySoundBuild();
    game.Frames(20);
    EXPECT_FALSE(Source("Sounds/Build").isPlaying());
}

}  // namespace
}  // namespace stackfort
