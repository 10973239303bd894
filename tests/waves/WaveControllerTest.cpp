/*
 * Steps a small scene frame by frame and checks how the wave controller starts from the save,
 * counts down, keeps its unit lists, and handles pauses, defeats and pop-up offers. Keys set in
 * the store before the scene is built decide the starting wave, and the start-up takes effect with
 * the first frame. From there StartTimerWave runs a 30 s countdown into a wave, and the fall of
 * the last attacker leads to the next countdown. Times are checked within a few frames, since the
 * scene advances in fixed steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "army/BotController.h"
#include "base/BuildController.h"
#include "platform/store/SaveStore.h"
#include "tests/progress/TempSave.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

// A player barracks that is already built: it asks for its countdown while it is enabled.
class BuiltBarracks : public Component {
public:
    // The name by which a layout's "type" entry asks for this component.
    static constexpr std::string_view kTypeName = "BuiltBarracks";
    static void Declare(Declaration<BuiltBarracks>&) {}
    // Runs as the object is enabled, which may be before the controller's own start-up. In a scene
    // without a controller it does nothing.
    void OnEnable() override {
        if (auto* waves = scene().FindObjectOfType<WaveController>())
            waves->StartTimerWave(false, 0.0f);
    }
};

// Has to be passed to every scene whose layout names BuiltBarracks, because the type is unknown to
// the registry otherwise.
void RegisterTestComponents(ComponentRegistry& registry) {
    registry.Add<BuiltBarracks>();
}

// Compares by address, so it counts how often this very object is listed, duplicates included.
size_t CountOf(const std::vector<Ref<GameObject>>& list, const GameObject& object) {
    return std::count(list.begin(), list.end(), &object);
}

// Compares the store with the full list of known keys in both directions: a key missing from the
// save fails, and so does a known key written too early, such as IsActiveWave, which belongs to
// the first countdown.
TEST(WaveStartUp, FreshSaveHoldsExactlyTheKeysOfTheWavesAndTheHero) {
    TempSave save;
    {
        // The inner scope destroys the scene before the store is read, so anything written on the
        // way out is included. Health 120 differs from the default 100 to show that the value
        // comes from the scene.
        GameTestScene game(save.get(), {.heroHealth = 120});
        game.Frames(3);
        EXPECT_EQ(game.waves().NumberWave(), 1);
        EXPECT_EQ(game.waves().AllAttempts(), 0);  // the level events report 0 until a reload
        EXPECT_EQ(game.Text("Canvas/Level"), "Level 1");
    }
    SaveStore& store = save.store();
    EXPECT_EQ(store.GetInt("NumberWave"), 1);
    EXPECT_EQ(store.GetInt("AllAttempts"), 1);
    EXPECT_EQ(store.GetInt("NoInter"), 1);
    EXPECT_EQ(store.GetInt("Health"), 120);
    EXPECT_EQ(store.GetFloat("DamageResistance"), 1.0f);
    EXPECT_EQ(store.GetInt("DamageResistance"), 0) << "armour is saved as a float";
    EXPECT_EQ(store.GetInt("CurrentBuild"), 0);
    EXPECT_EQ(store.GetInt("Money"), 0);
    EXPECT_EQ(store.GetInt("Resources"), 0);
    const std::set<std::string_view> written = {"NumberWave", "AllAttempts",      "NoInter",
                                                "Health",     "DamageResistance", "CurrentBuild",
                                                "Money",      "Resources"};
    for (const KeyEntry& entry : keys::kAll) {
        // A pattern with a placeholder stands for a family of keys and cannot be looked up as it
        // is.
        if (entry.pattern.find("{0}") != std::string_view::npos) continue;
        EXPECT_EQ(store.HasKey(entry.pattern), written.contains(entry.pattern)) << entry.pattern;
    }
}

// The first scene leaves a save behind, the wave is changed by hand, and a second scene has to
// take everything from the reopened store. The attempts now read 1, the value the first start-up
// saved.
TEST(WaveStartUp, AReloadResumesFromTheSavedKeys) {
    TempSave save;
    {
        GameTestScene game(save.get());
        game.Frames(2);
        game.hero().GetCoins(40);
    }
    save.store().SetInt("NumberWave", 3);
    save.Reopen();

    // The scene offers 500 health against the saved 100, so the two sources cannot be confused.
    GameTestScene game(save.get(), {.heroHealth = 500});
    game.Frames(2);
    EXPECT_EQ(game.waves().NumberWave(), 3);
    EXPECT_EQ(game.waves().AllAttempts(), 1);
    EXPECT_EQ(game.hero().CurrentMoney(), 40);
    EXPECT_EQ(game.hero().MaximumHealth(), 100) << "the saved maximum health wins over the scene";
    EXPECT_EQ(game.Text("Canvas/Money"), "40");
    EXPECT_EQ(game.Text("Canvas/Level"), "Level 3");
}

struct BaseCase {
    int wave;
    // Stands for the IsActiveWave key, which the first countdown sets. Without it the start-up
    // restores no barracks, whatever the wave.
    bool countdownEverStarted;
    // Follows the wave number up to the six buildings of the layout, so wave 9 still shows 6.
    int shownBuildings;
    // From wave 4 on, the turret is listed once for each building raised: 5 times at wave 5, 6
    // times at wave 9, and not at all at wave 3.
    size_t turretEntries;
    // One less than the wave, up to the last entry: wave 3 restores 2, and wave 9 restores 5.
    int restoredBarracks;  // barracks 1..n shown
    // Grows by 10 with each wave from 100 at wave 1, so wave 5 gives 100 + 4 * 10 = 140.
    int health;
};

class WaveBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(WaveBase, LoadingAWaveRaisesTheEnemyBaseAndRestoresUnlockedBarracks) {
    const BaseCase c = GetParam();
    TempSave save;
    save.store().SetInt("NumberWave", c.wave);
    if (c.countdownEverStarted) save.store().SetInt("IsActiveWave", 1);
    GameTestScene game(save.get(), {.enemyBuildings = 6, .barracks = 6});
    game.Frames(1);

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(game.Shown("EnemyBase/Building" + std::to_string(i)), i < c.shownBuildings)
            << "building " << i;
    }
    EXPECT_FALSE(game.Shown("EnemyBase/SecondTurret")) << "shown only by the reset after a win";
    const auto& listed = game.waves().AnotherBuildingsEnemy();
    EXPECT_EQ(CountOf(listed, game.Object("EnemyBase/SecondTurret")), c.turretEntries);
    // The list holds the buildings and the repeated turret together and nothing else; at wave 5
    // that is 5 + 5 = 10 entries.
    EXPECT_EQ(listed.size(), static_cast<size_t>(c.shownBuildings) + c.turretEntries);
    EXPECT_EQ(game.waves().EnemyBuildingsHealth(), c.health);

    EXPECT_TRUE(game.Shown("PlayerBase/Barracks0")) << "entry 0 is never switched";
    std::vector<Ref<BuildController>> expectedOrder;
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(game.Shown("PlayerBase/Barracks" + std::to_string(i)), i <= c.restoredBarracks)
            << "barracks " << i;
        if (i <= c.restoredBarracks)
            expectedOrder.emplace_back(
                game.Object("PlayerBase/Site" + std::to_string(i)).GetComponent<BuildController>());
    }
    // Compares whole vectors, so the order of the sites counts as well as their number.
    EXPECT_EQ(game.hero().BuildControllers(), expectedOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, WaveBase,
    ::testing::Values(BaseCase{1, false, 1, 0, 0, 100}, BaseCase{1, true, 1, 0, 0, 100},
                      BaseCase{3, true, 3, 0, 2, 120}, BaseCase{5, false, 5, 5, 0, 140},
                      BaseCase{5, true, 5, 5, 4, 140},
                      // Past the end of the list the base stops growing, not the health.
                      BaseCase{9, true, 6, 6, 5, 180}));

class Countdown : public ::testing::Test {
protected:
    // The scene is built from the save, so `save` must be declared before `game`. The single frame
    // lets the start-up run, and the game clock therefore stands one frame in when a test begins.
    Countdown() : game(save.get(), {.extraObjects = ExtraUnits()}, RegisterTestComponents) {
        game.Frames(1);
    }

    // Static, because it is called in the initialiser list while `game` is still being built.
    static Json ExtraUnits() {
        Json units = Json::array();
        // Units no barracks has sent: they belong to no wave controller and stand where they are.
        for (const char* name : {"UnitA", "UnitB", "Enemy"}) {
            units.push_back(StandingUnit(name));
        }
        return units;
    }
    BotController& unit(std::string_view name) {
        return *game.Object(name).GetComponent<BotController>();
    }
    float GameTime() { return static_cast<float>(game.scene().time().time); }

    TempSave save;
    GameTestScene game;
};

// Follows one countdown from the request to the wave. The request itself sets the flag and the
// key; the label appears and the damage zone goes with the next frame.
TEST_F(Countdown, RunsThirtySecondsOfGameTimeThenTheWaveStarts) {
    EXPECT_FALSE(save.store().HasKey("IsActiveWave"));
    const float started = GameTime();
    game.waves().StartTimerWave(false, 0.0f);
    EXPECT_TRUE(game.waves().IsStartTimer());
    EXPECT_EQ(save.store().GetInt("IsActiveWave"), 1);
    EXPECT_FALSE(game.Shown("Fence"));
    EXPECT_TRUE(game.Shown("WaveTrigger")) << "the damage zone is up as the countdown begins";
    game.Frames(1);
    EXPECT_FALSE(game.Shown("WaveTrigger"));
    EXPECT_TRUE(game.Shown("Timer"));
    EXPECT_EQ(game.Text("Timer").substr(0, 10), "Next Wave ");

    // One frame has already been counted, so 20 more seconds leave 10 s less that frame.
    game.Seconds(20.0f);
    EXPECT_NEAR(game.waves().Timer(), 10.0f - GameTestScene::kFrame, 2 * GameTestScene::kFrame);
    EXPECT_EQ(game.Text("Timer"), WaveController::CountdownText(game.waves().Timer()));
    EXPECT_FALSE(game.waves().IsStartWave());

    // About 10 s remain here, and the 11 s limit leaves a second of margin.
    ASSERT_TRUE(game.StepUntil([&] { return game.waves().IsStartWave(); }, 11.0f));
    EXPECT_NEAR(GameTime() - started, 30.0f, 2 * GameTestScene::kFrame);
    EXPECT_FALSE(game.waves().IsStartTimer());
    EXPECT_FALSE(game.Shown("Timer"));
    EXPECT_TRUE(game.Shown("Note1"));
    EXPECT_TRUE(game.Shown("Note2"));
    game.Seconds(2.1f);
    EXPECT_FALSE(game.Shown("Note1")) << "the wave-start banner shows for 2 s";
    EXPECT_TRUE(game.Shown("Note2")) << "the wave-in-progress indicator stays";
}

// The text is rounded, not cut: 29.983 reads 30.0 at the very start. A last step slightly below
// zero keeps its sign.
TEST(CountdownText, ShowsOneDecimal) {
    EXPECT_EQ(WaveController::CountdownText(29.983f), "Next Wave 30.0");
    EXPECT_EQ(WaveController::CountdownText(9.94f), "Next Wave 9.9");
    EXPECT_EQ(WaveController::CountdownText(-0.01f), "Next Wave -0.0");
}

// The 60 s at scale zero are twice the whole countdown, so any leak of unscaled time would end it.
TEST_F(Countdown, StandsStillWhileTheTimeScaleIsZero) {
    game.waves().StartTimerWave(false, 0.0f);
    game.Seconds(5.0f);
    const float left = game.waves().Timer();
    game.scene().time().timeScale = 0.0f;
    game.Seconds(60.0f);
    EXPECT_EQ(game.waves().Timer(), left);
    EXPECT_TRUE(game.waves().IsStartTimer());
    game.scene().time().timeScale = 1.0f;
    game.Seconds(1.0f);
    EXPECT_NEAR(game.waves().Timer(), left - 1.0f, 2 * GameTestScene::kFrame);
}

// The second request has different arguments to show that they are dropped too; the running
// countdown then goes on from its own value.
TEST_F(Countdown, ARequestWhileOneRunsIsIgnored) {
    game.waves().StartTimerWave(false, 0.0f);
    game.Seconds(12.0f);
    const float left = game.waves().Timer();
    game.waves().StartTimerWave(true, 5.0f);
    EXPECT_EQ(game.waves().Timer(), left);
    game.Frames(1);
    EXPECT_LT(game.waves().Timer(), left);
}

// The offer is tested before the timer is lowered, so the frame that first shows a value under 10
// s does not open it and the next one does.
TEST_F(Countdown, TheBackupOfferShowsOnceAtTheFirstFrameBelowTenSeconds) {
    game.waves().StartTimerWave(false, 0.0f);
    ASSERT_TRUE(game.StepUntil([&] { return game.waves().Timer() < 10.0f; }, 25.0f));
    EXPECT_FALSE(game.Shown("Backup")) << "the frame that crosses 10 s tests the value before";
    EXPECT_EQ(save.store().GetInt("NoInter"), 1);
    game.Frames(1);
    EXPECT_TRUE(game.Shown("Backup"));
    EXPECT_EQ(save.store().GetInt("NoInter"), 0) << "first offer in a wave-1 countdown";

    game.Object("Backup").SetActive(false);  // the player closes it
    // The timer is still below 10 s during these 3 s, so an offer tied to the value alone would
    // open again.
    game.Seconds(3.0f);
    EXPECT_FALSE(game.Shown("Backup"));
}

// The offer opens in wave 2 as well, but clearing NoInter is tied to the first wave.
TEST(CountdownOffer, NoInterStaysOutsideWaveOne) {
    TempSave save;
    save.store().SetInt("NumberWave", 2);
    GameTestScene game(save.get());
    game.Frames(1);
    game.waves().StartTimerWave(false, 0.0f);
    game.Seconds(25.0f);
    EXPECT_TRUE(game.Shown("Backup"));
    EXPECT_EQ(save.store().GetInt("NoInter"), 1);
}

// In wave 1 the key would be cleared when the countdown opens the offer. Here it is already open,
// so the countdown does not open it and the key keeps its 1.
TEST_F(Countdown, AnOfferAlreadyShowingIsLeftAsItIs) {
    game.Object("Backup").SetActive(true);
    game.waves().StartTimerWave(false, 0.0f);
    game.Seconds(25.0f);
    EXPECT_EQ(save.store().GetInt("NoInter"), 1);
}

// A countdown starts when the squad becomes empty and not at each death: the first fall leaves one
// attacker, the second leaves none.
TEST_F(Countdown, TheLastAttackerDyingStartsOneNewCountdown) {
    WaveController& waves = game.waves();
    for (const char* name : {"UnitA", "UnitB"}) {
        waves.AddAllUnits(unit(name), TypeBot::Player);
        waves.AddActiveUnit(unit(name));
        waves.AddActivePlayerUnit(unit(name));
    }
    waves.StartTimerWave(false, 0.0f);
    ASSERT_TRUE(game.StepUntil([&] { return waves.IsStartWave(); }, 31.0f));
    EXPECT_EQ(waves.AttackPlayerUnits().size(), 2u);

    waves.RemoveActiveUnit(unit("UnitA"));
    waves.RemoveUnit(unit("UnitA"), TypeBot::Player);
    waves.RemoveActivePlayerUnit(unit("UnitA"));
    EXPECT_FALSE(waves.IsStartTimer()) << "one attacker is still out";

    waves.RemoveActiveUnit(unit("UnitB"));
    waves.RemoveUnit(unit("UnitB"), TypeBot::Player);
    waves.RemoveActivePlayerUnit(unit("UnitB"));
    EXPECT_TRUE(waves.IsStartTimer());
    EXPECT_TRUE(waves.IsStartWave()) << "the wave goes on behind the new countdown";
    EXPECT_FALSE(game.Shown("WaveTrigger")) << "no damage zone while a wave runs";
    game.Seconds(4.0f);
    const float left = waves.Timer();
    EXPECT_NEAR(left, 26.0f, 3 * GameTestScene::kFrame);

    // The squad is already empty, so the repeated report must not restart the countdown; a restart
    // would set the timer back from 26 s to 30 s.
    waves.RemoveActivePlayerUnit(unit("UnitB"));  // a second report of the same death
    EXPECT_EQ(waves.Timer(), left);
}

// The active list accepts duplicates. With UnitA, Enemy, UnitA in it, one removal takes the first
// UnitA and leaves Enemy, UnitA in that order. Removing a unit that is not on the list changes
// nothing.
TEST_F(Countdown, RegistriesAppendAndRemoveTheFirstOccurrenceOnly) {
    WaveController& waves = game.waves();
    waves.AddAllUnits(unit("Enemy"), TypeBot::Enemy);
    waves.AddAllUnits(unit("UnitA"), TypeBot::Player);
    waves.AddActiveUnit(unit("UnitA"));
    waves.AddActiveUnit(unit("Enemy"));
    waves.AddActiveUnit(unit("UnitA"));
    EXPECT_EQ(waves.AllEnemyUnits().size(), 1u);
    EXPECT_EQ(waves.AllPlayerUnits().size(), 1u);

    waves.RemoveActiveUnit(unit("UnitA"));
    ASSERT_EQ(waves.ActiveUnits().size(), 2u);
    EXPECT_EQ(waves.ActiveUnits()[0], &unit("Enemy"));
    EXPECT_EQ(waves.ActiveUnits()[1], &unit("UnitA"));

    waves.RemoveActiveUnit(unit("UnitB"));            // never registered
    waves.RemoveUnit(unit("UnitA"), TypeBot::Enemy);  // registered on the other side
    EXPECT_EQ(waves.ActiveUnits().size(), 2u);
    EXPECT_EQ(waves.AllPlayerUnits().size(), 1u);
    EXPECT_EQ(waves.AllEnemyUnits().size(), 1u);
}

// Only a death in battle takes a unit out of its side's list on its own; the wipe-outs of a won
// or lost wave empty the lists without a count.
TEST_F(Countdown, FallenUnitsCountRegisteredUnitsTakenOutOfTheirSidesList) {
    WaveController& waves = game.waves();
    waves.AddAllUnits(unit("UnitA"), TypeBot::Player);
    waves.AddAllUnits(unit("UnitB"), TypeBot::Player);
    waves.AddAllUnits(unit("Enemy"), TypeBot::Enemy);

    waves.RemoveUnit(unit("UnitA"), TypeBot::Player);
    // The count rises only when a unit is actually taken off the named side's list, so this repeat
    // and the wrong side below leave it at 1.
    waves.RemoveUnit(unit("UnitA"), TypeBot::Player);  // reported twice
    waves.RemoveUnit(unit("Enemy"), TypeBot::Player);  // not on that side
    EXPECT_EQ(waves.FallenUnits(TypeBot::Player), 1);
    EXPECT_EQ(waves.FallenUnits(TypeBot::Enemy), 0);
    waves.RemoveUnit(unit("Enemy"), TypeBot::Enemy);
    EXPECT_EQ(waves.FallenUnits(TypeBot::Enemy), 1);

    waves.Lose();
    EXPECT_TRUE(waves.AllPlayerUnits().empty());
    EXPECT_EQ(waves.FallenUnits(TypeBot::Player), 1) << "the defeat's wipe-out is not a fall";
}

// IsCountdownRunning is narrower than IsStartTimer: a pause and a defeat keep the flag set but
// stop the count. ShownWindow stays empty during the delays, 3 s after a win and 2 s after a
// defeat, until the window is really up.
TEST_F(Countdown, TellsWhetherItCountsDownAndWhichWindowWaitsForThePlayer) {
    WaveController& waves = game.waves();
    EXPECT_FALSE(waves.IsCountdownRunning());
    waves.StartTimerWave(false, 0.0f);
    game.Seconds(1.0f);
    EXPECT_TRUE(waves.IsCountdownRunning());
    EXPECT_EQ(waves.ShownWindow(), "");

    waves.PauseGame();
    EXPECT_FALSE(waves.IsCountdownRunning()) << "held by the pause";
    EXPECT_TRUE(waves.IsStartTimer());
    waves.ContinueGame();
    game.scene().time().timeScale = 1.0f;
    EXPECT_TRUE(waves.IsCountdownRunning());

    waves.Win();
    EXPECT_TRUE(waves.IsCountdownRunning()) << "the next wave's countdown";
    EXPECT_EQ(waves.ShownWindow(), "");
    game.Seconds(3.1f);
    EXPECT_EQ(waves.ShownWindow(), "win");
    waves.CloseWinWindow();
    game.Frames(1);
    EXPECT_EQ(waves.ShownWindow(), "");

    waves.Lose();
    EXPECT_FALSE(waves.IsCountdownRunning()) << "cut off by the defeat";
    EXPECT_EQ(waves.ShownWindow(), "");
    game.Seconds(2.1f);
    EXPECT_EQ(waves.ShownWindow(), "lose");
}

// PauseGame sets the time scale to zero, and ContinueGame resumes the countdown but leaves the
// scale to its caller.
TEST_F(Countdown, PauseStopsTheCountdownAndContinueResumesFromWhatIsLeft) {
    WaveController& waves = game.waves();
    waves.StartTimerWave(false, 0.0f);
    game.Seconds(8.0f);
    waves.PauseGame();
    const float left = waves.Timer();
    EXPECT_EQ(game.scene().time().timeScale, 0.0f);
    game.Seconds(3.0f);

    waves.ContinueGame();
    EXPECT_TRUE(game.Shown("WaveTrigger")) << "the damage zone shows again as it resumes";
    game.scene().time().timeScale = 1.0f;  // the pause window does this after ContinueGame
    game.Frames(1);
    EXPECT_FALSE(game.Shown("WaveTrigger"));
    ASSERT_TRUE(game.StepUntil([&] { return waves.IsStartWave(); }, 30.0f));
    // The clock shows the first frame, the 8 s before the pause and what was left then. The 3 s of
    // the pause are missing from it, as no game time passed.
    EXPECT_NEAR(static_cast<float>(game.scene().time().time), 1.0f / 60 + 8.0f + left,
                3 * GameTestScene::kFrame);
}

// Continue resumes a countdown that was under way; with none requested there is nothing to resume,
// and it must not create one.
TEST_F(Countdown, ContinueWithoutACountdownStartsNone) {
    game.waves().PauseGame();
    game.waves().ContinueGame();
    EXPECT_FALSE(game.waves().IsStartTimer());
}

// The two messages have opposite senses: losing focus is false, being paused is true, and both end
// in the same flag.
TEST_F(Countdown, ApplicationFocusAndPauseTrackThePausedFlag) {
    game.scene().SendApplicationFocus(false);
    EXPECT_TRUE(game.waves().IsPaused());
    game.scene().SendApplicationFocus(true);
    EXPECT_FALSE(game.waves().IsPaused());
    game.scene().SendApplicationPause(true);
    EXPECT_TRUE(game.waves().IsPaused());
    game.scene().SendApplicationPause(false);
    EXPECT_FALSE(game.waves().IsPaused());
}

TEST_F(Countdown, TheFrameRateIsSetTwoSecondsAfterStartUp) {
    // Both values differ from the expected ones, so the change must come from the delayed setting.
    game.scene().time().vSyncCount = 1;
    game.scene().time().targetFrameRate = 30;
    game.Seconds(2.1f);
    EXPECT_EQ(game.scene().time().vSyncCount, 0);
    EXPECT_EQ(game.scene().time().targetFrameRate, 60);
}

// The defeat takes the player's unit off every list checked here, while the enemy keeps its place
// among the active units. The timer keeps its value for a later revive.
TEST_F(Countdown, DefeatEmptiesThePlayersRegistriesAndOpensTheLoseWindowTwoSecondsLater) {
    WaveController& waves = game.waves();
    waves.AddAllUnits(unit("UnitA"), TypeBot::Player);
    waves.AddActiveUnit(unit("UnitA"));
    waves.AddActivePlayerUnit(unit("UnitA"));
    waves.AddAllUnits(unit("Enemy"), TypeBot::Enemy);
    waves.AddActiveUnit(unit("Enemy"));
    waves.StartTimerWave(false, 0.0f);
    game.Seconds(5.0f);

    waves.Lose();
    EXPECT_TRUE(waves.AllPlayerUnits().empty());
    EXPECT_TRUE(waves.ActivePlayerUnits().empty());
    ASSERT_EQ(waves.ActiveUnits().size(), 1u);
    EXPECT_EQ(waves.ActiveUnits()[0], &unit("Enemy"));
    EXPECT_FALSE(game.Shown("Timer"));
    const float left = waves.Timer();
    game.Seconds(1.9f);
    EXPECT_FALSE(game.Shown("LoseWindow"));
    EXPECT_EQ(waves.Timer(), left) << "the countdown stopped";
    game.Seconds(0.2f);
    EXPECT_TRUE(game.Shown("LoseWindow"));
    EXPECT_EQ(game.scene().time().timeScale, 0.0f);
    EXPECT_TRUE(waves.IsStartTimer()) << "a defeat keeps the flag";
}

class PopUps : public ::testing::Test {
protected:
    // The wave decides which pop-ups are eligible, so it is saved before the scene is built.
    void Load(int wave) {
        save.store().SetInt("NumberWave", wave);
        game = std::make_unique<GameTestScene>(save.get(), GameTestLayout{.popUps = 3});
        game->Frames(1);
    }
    std::vector<int> ShownPopUps() {
        std::vector<int> shown;
        for (int i = 0; i < 3; ++i) {
            if (game->Shown("PopUps/PopUp" + std::to_string(i))) shown.push_back(i);
        }
        return shown;
    }
    // Hides them as a player's close would, so that the next one shown can be told apart.
    void CloseAll() {
        for (int i = 0; i < 3; ++i)
            game->Object("PopUps/PopUp" + std::to_string(i)).SetActive(false);
    }
    // A countdown request that is not ignored: the previous countdown has run out.
    void NextCountdown() {
        // While the flag is set a request is ignored, so the helper waits for the countdown to end
        // before asking again.
        ASSERT_TRUE(game->StepUntil([&] { return !game->waves().IsStartTimer(); }, 31.0f));
        game->waves().StartTimerWave(false, 0.0f);
    }

    TempSave save;
    std::unique_ptr<GameTestScene> game;
};

TEST_F(PopUps, TheFirstCountdownShowsOnePopUpThirtySecondsLater) {
    Load(2);
    game->waves().StartTimerWave(false, 0.0f);
    // Checks at 29.9 s and 30.1 s enclose the 30 s delay.
    game->Seconds(29.9f);
    EXPECT_TRUE(ShownPopUps().empty());
    game->Seconds(0.2f);
    EXPECT_EQ(ShownPopUps().size(), 1u);
}

// Plays a full cycle for each wave. Pop-up 0 is left out in wave 1, so that cycle has two entries
// and the one for wave 2 has three; the order is not tested, just that none repeats before all
// have been seen.
TEST_F(PopUps, EachEligibleWindowShowsOncePerCycleAndTheExoskeletonOfferWaitsForWaveTwo) {
    struct Case {
        int wave;
        std::set<int> cycle;
    };
    for (const Case& c : {Case{1, {1, 2}}, Case{2, {0, 1, 2}}}) {
        SCOPED_TRACE(c.wave);
        Load(c.wave);
        std::set<int> seen;
        game->waves().StartTimerWave(false, 0.0f);
        for (size_t shown = 0; shown < c.cycle.size(); ++shown) {
            // Once a pop-up has shown, the next countdown request shows the next one at once.
            if (shown > 0) NextCountdown();
            // The limit covers the first pop-up, which waits 30 s; the later ones need far less.
            ASSERT_TRUE(game->StepUntil([&] { return !ShownPopUps().empty(); }, 31.0f));
            ASSERT_EQ(ShownPopUps().size(), 1u);
            EXPECT_TRUE(seen.insert(ShownPopUps()[0]).second) << "shown twice in one cycle";
            CloseAll();
        }
        EXPECT_EQ(seen, c.cycle);
        NextCountdown();  // the list refills
        game->Frames(2);
        EXPECT_EQ(ShownPopUps().size(), 1u);
        // Destroys the scene before the next Load writes a new wave into the store they share.
        game.reset();
    }
}

// The delay counts game time: 10 s before the pause and 19.8 s after it make 29.8 s, still too
// early, and 0.3 s more passes the 30 s. The 40 s of the pause do not count.
TEST_F(PopUps, ContinueAfterAPauseResumesThePopUpDelay) {
    Load(2);
    game->waves().StartTimerWave(false, 0.0f);
    game->Seconds(10.0f);
    game->waves().PauseGame();
    game->Seconds(40.0f);
    game->waves().ContinueGame();
    game->scene().time().timeScale = 1.0f;
    game->Seconds(19.8f);
    EXPECT_TRUE(ShownPopUps().empty());
    game->Seconds(0.3f);
    EXPECT_EQ(ShownPopUps().size(), 1u);
}

// A request may reach the controller before its own start-up has run. The start-up must then keep
// the running countdown instead of resetting it.
TEST(WaveLoadOrder, ABuiltBarracksStartsTheCountdownBeforeTheWaveControllersStartUp) {
    TempSave save;
    GameTestLayout layout;
    layout.extraObjects.push_back(Obj("BuiltBarracks", true, {{{"type", "BuiltBarracks"}}}));
    GameTestScene game(save.get(), layout, RegisterTestComponents);
    // Enables the objects without running a frame, which makes the state between enabling and
    // start-up visible.
    game.scene().Activate();
    EXPECT_TRUE(game.waves().IsStartTimer()) << "requested while the barracks was enabled";
    EXPECT_EQ(save.store().GetInt("IsActiveWave"), 1);
    EXPECT_FALSE(save.store().HasKey("NumberWave")) << "the start-up has not run yet";

    game.Frames(1);
    EXPECT_EQ(save.store().GetInt("NumberWave"), 1);
    EXPECT_TRUE(game.waves().IsStartTimer());
    ASSERT_TRUE(game.StepUntil([&] { return game.waves().IsStartWave(); }, 31.0f));
    // Started during the load, its first step had no frame time to count.
    EXPECT_NEAR(static_cast<float>(game.scene().time().time), 30.0f, 3 * GameTestScene::kFrame);
}

}  // namespace
}  // namespace stackfort
