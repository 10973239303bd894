// The built-in player at the end of a wave, on the real scenes under the scene host: it claims a
// won wave's reward through the advert when adverts play and takes the plain reward when they
// do not; a lost wave it revives once (advert button) and restarts the next time, a restart
// included. Only taps on the windows' buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "hero/PlayerController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/SceneHost.h"
#include "platform/services/SimulatedAds.h"
#include "platform/ui/UiSystem.h"
#include "tests/progress/TempSave.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

const std::filesystem::path kScenes = STACKFORT_SCENES_DIR;

struct EndOfWaveCase {
    const char* name;
    AdsMode ads;
    int winReward;
    bool revivesFirst;
};

class AutoPlayerEndOfWave : public ::testing::TestWithParam<EndOfWaveCase> {
protected:
    AutoPlayerEndOfWave() : ads(GetParam().ads, Settings()) {
        services.Provide<AdService>(ads);
        RegisterComponents(registry);
        host = std::make_unique<SceneHost>(
            SceneHostSetup{&registry,
                           RegisterSections,
                           {kScenes / "loading.json", kScenes / "game.json"},
                           save.get(),
                           &services,
                           7});
        host->OnSceneLoaded([this](Scene& scene) {
            UiSystem& ui = scene.System<UiSystem>();
            ui.SetPointerInterceptor(
                [this, &ui](glm::vec2 at) { return ads.Press(at, ui.screenSize()); });
            player.reset();
            player.emplace(scene, &ads);
        });
    }
    static SimulatedAdsSettings Settings() {
        SimulatedAdsSettings settings;
        settings.startUpSeconds = 0.0;
        return settings;
    }
    Scene& scene() { return *host->activeScene(); }
    WaveController& waves() { return *scene().FindObjectOfType<WaveController>(); }
    PlayerController& hero() { return *scene().FindObjectOfType<PlayerController>(); }
    // Frames as the program runs them, until `done` or the limit.
    bool Until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            ads.Tick(1.0 / 60.0);
            player->QueueFrame();
            scene().Step(1.0f / 60.0f);
            save.store().CommitFrame();
            if (!host->ApplyPendingLoad()) return false;
        }
        return done();
    }
    // The hero falls; true when the player brought it back in the same scene, false when it
    // restarted the wave.
    bool Defeat() {
        const Scene* before = host->activeScene();
        const int attempts = save.store().GetInt("AllAttempts");
        waves().KillPlayer();
        EXPECT_TRUE(Until([&] { return host->activeScene() != before || !hero().IsDie(); }, 30));
        if (host->activeScene() == before) return true;
        EXPECT_EQ(save.store().GetInt("AllAttempts"), attempts + 1);
        Until([] { return false; }, 0.1f);  // the new scene's first frames
        return false;
    }

    TempSave save;
    SimulatedAds ads;
    ServiceRegistry services;
    ComponentRegistry registry;
    std::unique_ptr<SceneHost> host;
    std::optional<AutoPlayer> player;
};

TEST_P(AutoPlayerEndOfWave, ClaimsTheWinRevivesOnceAWaveAndThenRestarts) {
    const EndOfWaveCase& c = GetParam();
    ASSERT_TRUE(host->Load(1));
    Until([] { return false; }, 0.1f);  // the scene's first frames
    const int money = hero().CurrentMoney();
    waves().Win();
    ASSERT_TRUE(Until([&] { return hero().CurrentMoney() != money; }, 15.0f));
    EXPECT_EQ(hero().CurrentMoney(), money + c.winReward);
    EXPECT_FALSE(scene().Find("Canvas/WinWindow")->activeSelf());

    EXPECT_EQ(Defeat(), c.revivesFirst);
    EXPECT_FALSE(Defeat()) << "no second revive in the same wave";
    EXPECT_FALSE(Defeat()) << "nor after the restart";
    EXPECT_EQ(save.store().GetInt("NumberWave"), 2);
}

INSTANTIATE_TEST_SUITE_P(Adverts, AutoPlayerEndOfWave,
                         ::testing::Values(EndOfWaveCase{"Instant", AdsMode::Instant, 150, true},
                                           EndOfWaveCase{"Simulated", AdsMode::Simulated, 150,
                                                         true},
                                           EndOfWaveCase{"Failing", AdsMode::Fail, 50, false},
                                           EndOfWaveCase{"NeverReady", AdsMode::None, 50, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stackfort
