// The game scene's win and lose windows, reached as in play (the enemy's main building falls,
// the player's falls on the hero) and answered by tapping their buttons: the win window's
// unlock and claim, the revive, and the restart that reloads the scene under its host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/GameComponents.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/SceneHost.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameSceneFixture.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// A finger on a button's centre: pressed one frame, lifted the next.
void TapOn(Scene& scene, std::string_view path, const std::function<void()>& frame) {
    // Takes the frame as a callback because the restart test steps through a host, where a frame
    // also commits the save and may swap the scene. After the last call of it the scene is not
    // touched again, since the button may have replaced it.
    GameObject* button = scene.Find(path);
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->activeInHierarchy()) << path;
    const glm::vec2 centre = button->GetComponent<RectTransform>()->ScreenRect().center();
    // Press and release carry the same pointer number and the same spot, so they belong to one
    // finger. Each needs its own frame to be seen.
    scene.System<UiSystem>().QueuePointer(3, centre, PointerPhase::Down);
    frame();
    scene.System<UiSystem>().QueuePointer(3, centre, PointerPhase::Up);
    frame();
}

// Hits in steps of 50 until the building is switched off, which is how a fall shows. The limit of
// 1000 hits ends the loop for a building that never falls; the checks after it then fail instead
// of the test hanging.
void Fell(CompleteBuildingController& building) {
    for (int hit = 0; hit < 1000 && building.gameObject().activeSelf(); ++hit)
        building.GetDamage(50);
}

class GameSceneVictory : public GameSceneFixture {
protected:
    // Only the services are set up here. The tests call Load() themselves, after writing what they
    // need into the save.
    void SetUp() override {
        services.Provide<AdService>(ads);
        services.Provide<AnalyticsService>(analytics);
    }
    void Load() {
        save.store().SetInt("PrivacyPolicy", 1);  // the terms were accepted at an earlier start
        LoadGame(3, &services);
        ASSERT_TRUE(scene);
        Frames(2);
    }
    WaveController& waves() { return *Object("WaveController").GetComponent<WaveController>(); }
    CompleteBuildingController& building(std::string_view path) {
        return *Object(path).GetComponent<CompleteBuildingController>();
    }
    bool Shown(std::string_view path) { return Object(path).activeInHierarchy(); }
    std::string Label(std::string_view path) { return Object(path).GetComponent<UiText>()->text(); }
    // Rounds to the nearest frame: 3.1 s is 186 frames even if the float product comes out a hair
    // below that.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    void TapButton(std::string_view path) {
        TapOn(*scene, path, [this] { Frames(1); });
    }

    ServiceRegistry services;
    FakeAds ads;
    FakeAnalytics analytics;
};

// Plays a whole victory: countdown, wave, fall of the enemy's main building, banner, window, paid
// claim, and the next wave's buildings.
TEST_F(GameSceneVictory, TheFallOfTheEnemyBaseOpensTheWinWindowAndItsAdvertPaysThreeTimes) {
    save.store().SetInt("TutorialEnd", 1);
    Load();
    waves().StartTimerWave(false, 0.0f);
    // Long enough for the countdown to run out; the assertion after it makes sure the wave is
    // really on.
    Seconds(31.0f);
    ASSERT_TRUE(waves().IsStartWave());
    EXPECT_FALSE(Shown("GuidanceMarker"));

    // No frame is stepped between the fall and the checks up to the guidance marker, so the new
    // level, the barracks and its site must all be in place as soon as the last hit lands.
    Fell(building("EnemyBase/EnemyMainBuilding"));
    EXPECT_EQ(Label("Canvas/LevelText"), "Level 2");
    EXPECT_TRUE(Shown("Canvas/WinBanner"));
    EXPECT_TRUE(Shown("PlayerBase/Barracks1"));
    const auto& order = hero().BuildControllers();
    // The new site joins at the end of the hero's build order, behind those that were there
    // before.
    EXPECT_EQ(order.back().get(),
              Object("PlayerBase/Barracks1/BuildBarracks1").GetComponent<BuildController>());
    EXPECT_TRUE(Shown("GuidanceMarker")) << "the guidance leads to the new site";

    // The banner comes first and the window takes its place within about three seconds.
    Seconds(3.1f);
    ASSERT_TRUE(Shown("Canvas/WinWindow"));
    EXPECT_FALSE(Shown("Canvas/WinBanner"));
    EXPECT_FALSE(Shown("Canvas/UpperLayer"));
    EXPECT_TRUE(Shown("Canvas/WinWindow/BackReward/UnlockText"));
    EXPECT_EQ(Label("Canvas/WinWindow/BackReward/UnlockText"), "Soldier barracks");
    EXPECT_EQ(Object("Canvas/WinWindow/BackReward/UnlockIcon").GetComponent<UiImage>()->sprite,
              "Soldier");
    // Three times the 50 that the plain button pays.
    EXPECT_EQ(Label("Canvas/WinWindow/Claim/Label"), "Claim x3 150 <sprite=0>");
    EXPECT_FALSE(Shown("Canvas/WinWindow/BackNoReward"));

    // Read right before the tap, so the comparison covers the reward alone and not what the hero
    // held before.
    const int money = hero().CurrentMoney();
    TapButton("Canvas/WinWindow/Claim");
    ASSERT_EQ(ads.requests.size(), 1u);
    EXPECT_EQ(ads.requests[0].placement, "claim_reward_win_x3");
    EXPECT_TRUE(Shown("Canvas/WinWindow")) << "until the advert ends";
    ads.Complete(0, true);
    Frames(1);
    EXPECT_EQ(hero().CurrentMoney(), money + 150);
    EXPECT_FALSE(Shown("Canvas/WinWindow"));
    EXPECT_TRUE(Shown("Canvas/UpperLayer"));

    Seconds(2.0f);  // 5 s after the win
    EXPECT_TRUE(Shown("EnemyBase/EnemyBuilding1"));
    // The stronger second wave shows in the health of its new building, and the main building that
    // just fell stands again.
    EXPECT_EQ(building("EnemyBase/EnemyBuilding1").HealthPoints(), 110);
    EXPECT_TRUE(Shown("EnemyBase/EnemyMainBuilding"));
}

// Win() is called directly, as only the window's other button matters here; no battle is needed to
// reach it.
TEST_F(GameSceneVictory, ThePlainButtonPaysFiftyWithoutAnAdvert) {
    Load();
    waves().Win();
    Seconds(3.1f);
    const int money = hero().CurrentMoney();
    TapButton("Canvas/WinWindow/Collect");
    EXPECT_TRUE(ads.requests.empty());
    EXPECT_EQ(hero().CurrentMoney(), money + 50);
    EXPECT_FALSE(Shown("Canvas/WinWindow"));
}

TEST_F(GameSceneVictory, TheFallOfThePlayersBaseFreezesTheGameUnderTheLoseWindowUntilARevive) {
    // Differs from the 100 of a fresh game, so the revive has to restore the hero's own full
    // health to pass.
    save.store().SetInt("Health", 180);
    Load();
    waves().StartTimerWave(false, 0.0f);
    Seconds(5.0f);
    Fell(building("PlayerBase/MainBuilding"));
    ASSERT_TRUE(hero().IsDie());
    // Together with the next wait this brackets the delay of the lose window: not yet there after
    // 1.9 s, there after 2.1 s.
    Seconds(1.9f);
    EXPECT_FALSE(Shown("Canvas/LoseWindow"));
    Seconds(0.2f);
    ASSERT_TRUE(Shown("Canvas/LoseWindow"));
    EXPECT_EQ(scene->time().timeScale, 0.0f);
    // Frames go on being stepped while the window is up, but with a time scale of 0 the countdown
    // must not lose anything.
    const float left = waves().Timer();
    Seconds(3.0f);
    EXPECT_EQ(waves().Timer(), left);

    TapButton("Canvas/LoseWindow/Panel/Revive");
    ASSERT_EQ(ads.requests.size(), 1u);
    EXPECT_EQ(ads.requests[0].placement, "revive");
    // The first request ends unwatched, so the window has to stay usable: the second tap files a
    // new request, answered as number 1.
    ads.Complete(0, false);
    Frames(1);
    EXPECT_TRUE(hero().IsDie()) << "an advert that fails grants nothing";
    EXPECT_TRUE(Shown("Canvas/LoseWindow"));

    TapButton("Canvas/LoseWindow/Panel/Revive");
    ASSERT_EQ(ads.requests.size(), 2u);
    ads.Complete(1, true);
    Frames(1);
    EXPECT_FALSE(hero().IsDie());
    EXPECT_EQ(hero().HealthPoints(), 180);
    EXPECT_FALSE(Shown("Canvas/LoseWindow"));
    EXPECT_EQ(scene->time().timeScale, 1.0f);
    Seconds(1.0f);
    // The 3 frames of tolerance, 0.05 s, leave room for those stepped around the revive itself.
    EXPECT_NEAR(waves().Timer(), left - 1.0f, 3 * kFrame) << "the countdown goes on";
}

// Dying during a running wave differs from dying in a countdown: the revive has to start a new
// countdown while the wave still counts as started.
TEST_F(GameSceneVictory, AHeroShotDownInAWaveIsRevivedIntoACountdownThatSendsTheArmiesAgain) {
    save.store().SetInt("IsActiveWave", 1);
    Load();
    waves().StartTimerWave(false, 0.0f);
    Seconds(31.0f);
    ASSERT_TRUE(waves().IsStartWave());
    ASSERT_FALSE(waves().IsStartTimer());
    int shots = 0;
    // With 100 health and 30 a shot the hero is left with 70, 40, 10, and falls at the fourth. The
    // limit of 100 keeps the loop finite.
    while (!hero().IsDie() && shots < 100) {
        hero().GetDamage(30);
        ++shots;
    }
    EXPECT_EQ(shots, 4);
    Seconds(2.1f);
    ASSERT_TRUE(Shown("Canvas/LoseWindow"));
    EXPECT_EQ(scene->time().timeScale, 0.0f);

    TapButton("Canvas/LoseWindow/Panel/Revive");
    ASSERT_EQ(ads.requests.size(), 1u);
    ads.Complete(0, true);
    Frames(1);
    EXPECT_FALSE(hero().IsDie());
    EXPECT_TRUE(waves().IsStartWave());
    EXPECT_TRUE(waves().IsStartTimer()) << "no attacker is left to carry the wave";
    EXPECT_TRUE(Shown("Canvas/TimerText"));
}

TEST_F(GameSceneVictory, TheEnemyBaseFallingAfterTheHeroWinsNothingAndStandsAgainAtTheRevive) {
    Load();
    waves().StartTimerWave(false, 0.0f);
    Seconds(31.0f);
    ASSERT_TRUE(waves().IsStartWave());
    // Kills the hero first. The waits of 0.5 s and 1.6 s around the building's fall add up to 2.1
    // s, just enough for the lose window.
    hero().GetDamage(100000);
    Seconds(0.5f);
    Fell(building("EnemyBase/EnemyMainBuilding"));  // a shot that was already on its way
    Seconds(1.6f);
    ASSERT_TRUE(Shown("Canvas/LoseWindow"));
    EXPECT_EQ(Label("Canvas/LevelText"), "Level 1");
    EXPECT_EQ(save.store().GetInt("NumberWave"), 1);
    EXPECT_FALSE(Shown("Canvas/WinBanner"));

    TapButton("Canvas/LoseWindow/Panel/Revive");
    ASSERT_EQ(ads.requests.size(), 1u);
    ads.Complete(0, true);
    Frames(1);
    EXPECT_FALSE(hero().IsDie());
    ASSERT_TRUE(Shown("EnemyBase/EnemyMainBuilding")) << "a wave that can still be won";
    // The building comes back with the full health of this wave's enemy buildings, not with what
    // the hits left of it.
    EXPECT_EQ(building("EnemyBase/EnemyMainBuilding").HealthPoints(),
              waves().EnemyBuildingsHealth());
    // As long as the win window takes to appear in the tests above, so a win counted late would be
    // seen here.
    Seconds(3.1f);
    EXPECT_FALSE(Shown("Canvas/WinWindow"));

    Fell(building("EnemyBase/EnemyMainBuilding"));
    EXPECT_EQ(Label("Canvas/LevelText"), "Level 2") << "felled by a living hero, it is a win";
}

// Whether the enemy's main building falls too in the seconds before the lose window.
class GameSceneRestart : public ::testing::TestWithParam<bool> {};

// Runs the scene under a SceneHost, because the restart asks for a new scene and only the host can
// put one in place. The save goes in with wave 3 and 5 attempts, two different numbers, so that
// neither can pass for the other in the event or after the reload.
TEST_P(GameSceneRestart, ReloadsTheSceneOnTheSameWaveWithOneMoreAttempt) {
    TempSave save;
    save.store().SetInt("NumberWave", 3);
    save.store().SetInt("AllAttempts", 5);
    save.store().SetInt("PrivacyPolicy", 1);  // the terms were accepted at an earlier start
    FakeAnalytics analytics;
    ServiceRegistry services;
    services.Provide<AnalyticsService>(analytics);
    ComponentRegistry registry;
    RegisterComponents(registry);
    const std::filesystem::path scenes = STACKFORT_SCENES_DIR;
    SceneHost host(SceneHostSetup{&registry,
                                  RegisterSections,
                                  {scenes / "loading.json", scenes / "game.json"},
                                  save.get(),
                                  &services,
                                  7});
    // Index 1 of the scene list is game.json; the loading scene before it is skipped.
    ASSERT_TRUE(host.Load(1));
    // One frame of the program: step, commit the save, then apply a load the step may have asked
    // for. With the commit first, the next scene starts from a save that holds this frame's
    // changes. The active scene is fetched anew each time, as the last frame may have replaced it.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            host.activeScene()->Step(1.0f / 60.0f);
            save.store().CommitFrame();
            ASSERT_TRUE(host.ApplyPendingLoad());
        }
    };
    frames(2);
    Scene* lost = host.activeScene();
    lost->FindObjectOfType<WaveController>()->KillPlayer();
    // Half a second after the death, in the gap before the lose window, is when the enemy's
    // building may fall too. With the 100 frames below that makes 130, about 2.2 s.
    frames(30);
    if (GetParam())
        Fell(
            *lost->Find("EnemyBase/EnemyMainBuilding")->GetComponent<CompleteBuildingController>());
    frames(100);
    ASSERT_TRUE(lost->Find("Canvas/LoseWindow")->activeSelf());
    // Drops what was sent on the way here, so the single event expected below is the restart's
    // own.
    analytics.events.clear();

    TapOn(*lost, "Canvas/LoseWindow/Panel/Restart", [&] { frames(1); });
    // From here on the old pointer is only compared and no longer read, since the host has
    // replaced that scene.
    ASSERT_NE(host.activeScene(), lost);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "level_finish");
    const EventParameters& sent = analytics.events[0].parameters;
    // The parameters are read by position, so a change in their order breaks these lines even if
    // the names stay the same.
    EXPECT_EQ(std::get<int>(sent[0].second), 3);
    EXPECT_EQ(std::get<int>(sent[2].second), 5) << "the count before the restart";
    EXPECT_EQ(std::get<std::string>(sent[4].second), "Lose");
    EXPECT_EQ(save.store().GetInt("AllAttempts"), 6);
    EXPECT_EQ(save.store().GetInt("NumberWave"), 3);

    // The new scene gets two frames to take up the saved state. Wave and attempts must come from
    // the save, while the frozen time, the lose window and the dead hero must not carry over.
    frames(2);
    Scene& again = *host.activeScene();
    const WaveController& waves = *again.FindObjectOfType<WaveController>();
    EXPECT_EQ(waves.NumberWave(), 3);
    EXPECT_EQ(waves.AllAttempts(), 6);
    EXPECT_EQ(again.time().timeScale, 1.0f);
    EXPECT_FALSE(again.Find("Canvas/LoseWindow")->activeSelf());
    EXPECT_FALSE(again.FindObjectOfType<PlayerController>()->IsDie());
    EXPECT_EQ(again.Find("Canvas/LevelText")->GetComponent<UiText>()->text(), "Level 3");
}

// Bool() runs the test once with false and once with true; the names tell the two runs apart in
// the output.
INSTANTIATE_TEST_SUITE_P(Defeats, GameSceneRestart, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithTheEnemyBaseFallingMeanwhile" : "Alone");
});

}  // namespace
}  // namespace stackfort
