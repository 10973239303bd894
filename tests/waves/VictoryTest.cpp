// A won and a lost wave on the small battlefield: what a win moves on and when its window and the
// restored base come, the claim cycle of the win window, the revive through its advert and the
// countdown a defeat interrupted, and the hero's teleport with the rating prompt.

#include <gtest/gtest.h>

#include "army/BotController.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/BuildController.h"
#include "hero/MovementPlayer.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/UiImage.h"
#include "services/AdsController.h"
#include "tests/progress/TempSave.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

// Stands in for a combat unit: the registries only keep the units' identities.

class Victory : public ::testing::Test {
protected:
    // The doubles go into the registry before any scene exists, because Load hands that registry
    // to the scene as it is built. A test can then read `ads` and `analytics` directly.
    Victory() {
        services.Provide<AdService>(ads);
        services.Provide<AnalyticsService>(analytics);
    }
    // Both keys are written before the scene is built, since the start-up reads the wave and the
    // attempts from the store. The 4 attempts are what the first level_finish reports as its
    // count.
    void Load(int wave, GameTestLayout layout = {}) {
        save.store().SetInt("NumberWave", wave);
        save.store().SetInt("AllAttempts", 4);
        // The new scene is built before the assignment destroys the old one, so on a second Load
        // both exist for a moment over the same store.
        game = std::make_unique<GameTestScene>(
            save.get(), layout, [](ComponentRegistry&) {}, &services);
        // The start-up runs with the first frame; before it the saved wave is not yet in force.
        game->Frames(1);
    }
    WaveController& waves() { return game->waves(); }
    bool Shown(std::string_view path) { return game->Shown(path); }
    // The countdown runs out and the armies march.
    void RunUntilTheWave() {
        waves().StartTimerWave(false, 0.0f);
        // The countdown lasts 30 s, so 31 s leaves a second of margin. A failed ASSERT in a helper
        // returns from the helper alone, and the test body goes on after it.
        ASSERT_TRUE(game->StepUntil([&] { return waves().IsStartWave(); }, 31.0f));
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& sent : analytics.events)
            names.push_back(sent.name);
        return names;
    }
    // Finds a parameter by name. A missing one yields the string "missing", so a test that reads
    // it as an int gets an exception from std::get, and one that compares text sees a mismatch;
    // neither passes by accident.
    static const EventValue& Parameter(const FakeAnalytics::Sent& sent, std::string_view key) {
        for (const auto& [name, value] : sent.parameters) {
            if (name == key) return value;
        }
        // Static, because the function returns a reference that has to outlive the call.
        static const EventValue none = std::string("missing");
        return none;
    }
    // Needs a scene loaded with WithUnits(): the object is looked up by name and its component is
    // dereferenced unchecked.
    BotController& unit(std::string_view name) {
        return *game->Object(name).GetComponent<BotController>();
    }
    static GameTestLayout WithUnits() {
        GameTestLayout layout;
        for (const char* name : {"Veteran", "Newcomer", "Raider"})
            // Units no barracks has sent: they stand where they are.
            layout.extraObjects.push_back(StandingUnit(name));
        return layout;
    }
    // Registers a unit as its own code would on entering the field. An enemy goes on two lists, a
    // player's unit on a third as well, and it is from that third list that the attack squad is
    // formed when the wave starts.
    void Enlist(std::string_view name, TypeBot side = TypeBot::Player) {
        waves().AddAllUnits(unit(name), side);
        waves().AddActiveUnit(unit(name));
        if (side == TypeBot::Player) waves().AddActivePlayerUnit(unit(name));
    }
    // The blow exceeds any health used here. The lose window opens 2 s after the fall, so 2.1 s
    // lands just past it, with the time scale then at zero.
    void Kill() {
        game->hero().GetDamage(100000);
        game->Seconds(2.1f);
        ASSERT_TRUE(Shown("LoseWindow"));
    }

    // Members are destroyed in reverse order, so the scene goes first, while the save, the
    // registry and the doubles it was built on still exist. Keep `game` last.
    TempSave save;
    ServiceRegistry services;
    FakeAds ads;
    FakeAnalytics analytics;
    std::unique_ptr<GameTestScene> game;
};

// One win closes the old level and opens the next in the same call: level_finish carries wave 1
// with count 4, then level_start carries wave 2 with count 5. The saved keys, the label and the
// countdown follow without a frame in between.
TEST_F(Victory, AWinReportsTheWaveWonThenOpensTheNextWithItsCountdown) {
    Load(1);
    RunUntilTheWave();
    game->Seconds(1.0f);
    EXPECT_TRUE(Shown("Note2"));
    // Drops what the load and the wave start sent, so that the win's two events sit at indexes 0
    // and 1.
    analytics.events.clear();

    waves().Win();
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"level_finish", "level_start"}));
    const auto& finish = analytics.events[0];
    EXPECT_EQ(std::get<int>(Parameter(finish, "level_number")), 1);
    EXPECT_EQ(std::get<int>(Parameter(finish, "level_count")), 4) << "the count before the win";
    EXPECT_EQ(std::get<std::string>(Parameter(finish, "result")), "Win");
    EXPECT_EQ(std::get<int>(Parameter(analytics.events[1], "level_number")), 2);
    EXPECT_EQ(std::get<int>(Parameter(analytics.events[1], "level_count")), 5);

    EXPECT_EQ(save.store().GetInt("NumberWave"), 2);
    EXPECT_EQ(save.store().GetInt("AllAttempts"), 5);
    EXPECT_EQ(game->Text("Canvas/Level"), "Level 2");
    EXPECT_FALSE(waves().IsStartWave());
    EXPECT_FALSE(Shown("Note2")) << "the wave-in-progress indicator goes with the wave";
    EXPECT_TRUE(waves().IsStartTimer());
    // Ten of the 30 s pass, which leaves 20. The tolerance of three frames absorbs the step in
    // which the countdown begins and the rounding of the stepped time.
    game->Seconds(10.0f);
    EXPECT_NEAR(waves().Timer(), 20.0f, 3 * GameTestScene::kFrame) << "a fresh 30 s countdown";
}

// A win clears the enemy from both lists it was on, and the player's unit stays on the full and
// the active list. Just the attack squad is emptied, so the next wave forms it anew.
TEST_F(Victory, AWinTakesTheEnemyArmyOffTheRegistriesAndDisbandsTheSquad) {
    Load(1, WithUnits());
    Enlist("Veteran");
    Enlist("Raider", TypeBot::Enemy);
    RunUntilTheWave();
    // The squad holds Veteran alone; Raider was enlisted as an enemy and so was not put on the
    // active player list.
    ASSERT_EQ(waves().AttackPlayerUnits().size(), 1u);
    waves().Win();
    EXPECT_TRUE(waves().AllEnemyUnits().empty());
    ASSERT_EQ(waves().ActiveUnits().size(), 1u);
    EXPECT_EQ(waves().ActiveUnits()[0], &unit("Veteran"));
    EXPECT_EQ(waves().AllPlayerUnits().size(), 1u) << "the player's army stays";
    EXPECT_TRUE(waves().AttackPlayerUnits().empty());
}

// The barracks has the number of the wave just won: winning wave 1 shows Barracks1 and puts Site1
// on the hero's list, while Barracks2 stays hidden. Win is called without a running wave, so the
// unlock does not depend on one.
TEST_F(Victory, AWinUnlocksTheNextPlayerBarracksAndLeadsTheHeroToItsSite) {
    // Starts at 1 so that the reset to 0 by the win can be seen.
    save.store().SetInt("TutorialEnd", 1);
    Load(1);
    EXPECT_TRUE(game->hero().BuildControllers().empty());
    waves().Win();
    EXPECT_TRUE(Shown("PlayerBase/Barracks1"));
    EXPECT_FALSE(Shown("PlayerBase/Barracks2"));
    ASSERT_EQ(game->hero().BuildControllers().size(), 1u);
    EXPECT_EQ(game->hero().BuildControllers()[0].get(),
              game->Object("PlayerBase/Site1").GetComponent<BuildController>());
    EXPECT_EQ(save.store().GetInt("TutorialEnd"), 0) << "the guidance leads again";
}

// Winning wave 6 would ask for entry 6, but six barracks have entries 0 to 5. The index past the
// end must be passed over, leaving both the hero's list and the finished guidance untouched.
TEST_F(Victory, TheLastWaveWithABarracksUnlocksNoneAfterIt) {
    save.store().SetInt("TutorialEnd", 1);
    Load(6, {.enemyBuildings = 6, .barracks = 6});
    const size_t order = game->hero().BuildControllers().size();
    waves().Win();  // wave 7 has no barracks of its own
    EXPECT_EQ(game->hero().BuildControllers().size(), order);
    EXPECT_EQ(save.store().GetInt("TutorialEnd"), 1);
}

struct EnemyGrowthCase {
    // Before the win, buildings 0 to wonWave - 1 stand; the win adds the one with index wonWave,
    // as long as the list of six has it.
    int wonWave;
    int newBuilding;  // -1: none
    // How many more times the second turret is listed after the win. The first addition comes with
    // wave 4, so winning wave 1 adds none and winning wave 3 adds one.
    size_t turretEntriesAdded;
};

class EnemyGrowth : public Victory, public ::testing::WithParamInterface<EnemyGrowthCase> {};

// Samples the base at 4.9 s and at 5.1 s after the win, so the new building must come between the
// two: neither with the win itself nor only on the next load.
TEST_P(EnemyGrowth, FiveSecondsAfterAWinTheNewWavesEnemyBuildingStands) {
    const EnemyGrowthCase c = GetParam();
    Load(c.wonWave, {.enemyBuildings = 6});
    // Counts repeated entries of one object. The list may hold the turret several times, and a
    // load at wave 5 already lists it five times, so the test compares the count before and after
    // rather than a fixed number.
    auto turrets = [&] {
        const auto& listed = waves().AnotherBuildingsEnemy();
        return static_cast<size_t>(
            std::count(listed.begin(), listed.end(), &game->Object("EnemyBase/SecondTurret")));
    };
    const size_t turretsBefore = turrets();
    waves().Win();
    game->Seconds(4.9f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Shown("EnemyBase/Building" + std::to_string(i)), i < c.wonWave)
            << "building " << i << " before the 5 s";
    }
    game->Seconds(0.2f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Shown("EnemyBase/Building" + std::to_string(i)),
                  i < c.wonWave || i == c.newBuilding)
            << "building " << i;
    }
    EXPECT_EQ(turrets(), turretsBefore + c.turretEntriesAdded);
    // Winning wave 6 adds no entry, yet the turret shows, because the entries listed at the load
    // are enough for the reset: 6 + 1 is above 3. After wave 1 the sum is 2 and it stays hidden.
    EXPECT_EQ(Shown("EnemyBase/SecondTurret"), c.wonWave + 1 > 3)
        << "the reset shows every listed building";
}

INSTANTIATE_TEST_SUITE_P(Waves, EnemyGrowth,
                         ::testing::Values(EnemyGrowthCase{1, 1, 0}, EnemyGrowthCase{3, 3, 1},
                                           // The list's last building comes with its wave, not
                                           // only after the next reload.
                                           EnemyGrowthCase{5, 5, 1}, EnemyGrowthCase{6, -1, 0}));

struct UnlockCase {
    int wonWave;
    // Index of the unlock shown in the window, one less than the wave won. With two unlocks in the
    // layout, wave 3 has none left.
    std::optional<int> unlock;
};

class WinWindowUnlock : public Victory, public ::testing::WithParamInterface<UnlockCase> {};

// The banner stands in for the window during the first 3 s. Checks at 2.9 s and 3.1 s enclose the
// moment when the window replaces both the banner and the upper layer.
TEST_P(WinWindowUnlock, ShowsThreeSecondsAfterTheWinWithWhatTheWaveUnlocked) {
    const UnlockCase c = GetParam();
    Load(c.wonWave, {.unlocks = 2});
    waves().Win();
    EXPECT_TRUE(Shown("WinBanner"));
    game->Seconds(2.9f);
    EXPECT_FALSE(Shown("WinWindow"));
    EXPECT_TRUE(Shown("UpperLayer"));
    game->Seconds(0.2f);
    EXPECT_TRUE(Shown("WinWindow"));
    EXPECT_FALSE(Shown("WinBanner"));
    EXPECT_FALSE(Shown("UpperLayer")) << "the upper layer makes way for the window";
    // The label states the multiplier and the sum together: three times the 50 coins of a plain
    // close make 150.
    EXPECT_EQ(game->Text("WinWindow/Claim"), "Claim x3 150 <sprite=0>");
    EXPECT_EQ(game->Text("WinWindow/ClaimToo"), "Claim x3 150 <sprite=0>");
    EXPECT_EQ(Shown("WinWindow/BackReward"), c.unlock.has_value());
    EXPECT_EQ(Shown("WinWindow/BackNoReward"), !c.unlock.has_value());
    // The remaining checks read children of the reward panel, which is hidden when nothing was
    // unlocked.
    if (!c.unlock) return;
    const std::string n = std::to_string(*c.unlock);
    EXPECT_TRUE(Shown("WinWindow/BackReward/UnlockText"));
    EXPECT_EQ(game->Text("WinWindow/BackReward/UnlockText"), "Unlock" + n);
    EXPECT_TRUE(Shown("WinWindow/BackReward/UnlockIcon"));
    EXPECT_EQ(game->Object("WinWindow/BackReward/UnlockIcon").GetComponent<UiImage>()->sprite,
              "icon" + n);
}

INSTANTIATE_TEST_SUITE_P(Waves, WinWindowUnlock,
                         ::testing::Values(UnlockCase{1, 0}, UnlockCase{2, 1},
                                           UnlockCase{3, std::nullopt}));

// The ways to answer the win window: an advert that completes, an advert that fails, or closing
// the window without one.
enum class Answer { Advert, FailedAdvert, Plain };

struct ClaimCase {
    const char* name;
    // Runs in step with `coins`, one gain for each answer. `placements` is shorter where an answer
    // asks for no advert.
    std::vector<Answer> answers;
    std::vector<int> coins;  // gained by each answer
    std::vector<std::string> placements;
};

class WinWindowClaims : public Victory, public ::testing::WithParamInterface<ClaimCase> {};

// Plays a series of answers in one scene, so the multiplier carries over from one window to the
// next, and records what each answer paid.
TEST_P(WinWindowClaims, PayTheMultiplierCycleWithTheAdvertAndFiftyWithout) {
    const ClaimCase& c = GetParam();
    Load(1);
    std::vector<int> coins;
    bool shownAfterTheAnswer = false;
    for (Answer answer : c.answers) {
        // A failed advert leaves the window open, and the next answer then uses that same window.
        // Winning again here would start another wave and hide whether the window really stayed.
        if (!Shown("WinWindow")) {
            waves().Win();
            game->Seconds(3.1f);
            ASSERT_TRUE(Shown("WinWindow"));
        }
        const int before = game->hero().CurrentMoney();
        if (answer == Answer::Plain) {
            waves().CloseWinWindow();
        } else {
            waves().ClaimRewardWinWindow();
            ASSERT_FALSE(ads.requests.empty());
            EXPECT_TRUE(Shown("WinWindow")) << "nothing before the advert ends";
            // Completes the newest request; the earlier ones have already been answered.
            ads.Complete(ads.requests.size() - 1, answer == Answer::Advert);
        }
        game->Frames(1);
        coins.push_back(game->hero().CurrentMoney() - before);
        shownAfterTheAnswer = Shown("WinWindow");
        EXPECT_EQ(shownAfterTheAnswer, answer == Answer::FailedAdvert);
        // The upper layer and the window exclude each other, so the layer returns just when the
        // answer closed the window.
        EXPECT_EQ(Shown("UpperLayer"), !shownAfterTheAnswer);
    }
    EXPECT_EQ(coins, c.coins);
    std::vector<std::string> placements;
    for (const auto& request : ads.requests)
        placements.push_back(request.placement);
    EXPECT_EQ(placements, c.placements);
    // The gain has to reach the save too, not just the hero's counter.
    EXPECT_EQ(save.store().GetInt("Money"), game->hero().CurrentMoney());
}

// The multiplier goes 3, 5, 7 and back to 3, paying 150, 250, 350 and 150. A plain close pays 50
// and still takes a step, so two of them lead to x7. A failed advert takes no step: x3 fails, the
// plain close moves on, and the next advert pays x5.
INSTANTIATE_TEST_SUITE_P(
    Answers, WinWindowClaims,
    ::testing::Values(ClaimCase{"AdvertFourTimes",
                                {Answer::Advert, Answer::Advert, Answer::Advert, Answer::Advert},
                                {150, 250, 350, 150},
                                {"claim_reward_win_x3", "claim_reward_win_x5",
                                 "claim_reward_win_x7", "claim_reward_win_x3"}},
                      ClaimCase{"PlainStepsTheMultiplierToo",
                                {Answer::Plain, Answer::Plain, Answer::Advert},
                                {50, 50, 350},
                                {"claim_reward_win_x7"}},
                      ClaimCase{"AFailedAdvertPaysNothingAndKeepsTheWindow",
                                {Answer::FailedAdvert, Answer::Plain, Answer::Advert},
                                {0, 50, 250},
                                {"claim_reward_win_x3", "claim_reward_win_x5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The close moves the multiplier from 3 to 5, and the second window must already show it: 5 times
// 50 is 250. The label and the payment have to agree.
TEST_F(Victory, TheNextWindowShowsTheMultiplierItWillPay) {
    Load(1);
    waves().Win();
    game->Seconds(3.1f);
    waves().CloseWinWindow();
    waves().Win();
    game->Seconds(3.1f);
    EXPECT_EQ(game->Text("WinWindow/Claim"), "Claim x5 250 <sprite=0>");
}

// The multiplier lives in the controller and not in the save: the second Load keeps the store but
// builds a new scene.
TEST_F(Victory, TheMultiplierIsBackToThreeAfterAReload) {
    Load(1);
    waves().ChangeMultiplier();
    EXPECT_EQ(waves().Multiplier(), 5);
    Load(1);
    EXPECT_EQ(waves().Multiplier(), 3);
}

// ---- Defeat and revive ----

struct ReviveCase {
    bool advertSucceeds;
};

class Revive : public Victory, public ::testing::WithParamInterface<ReviveCase> {};

// Follows both outcomes of the advert from the same defeat. A failure must leave everything as it
// was, with the hero dead, the window up and the time frozen, so the player can still answer.
TEST_P(Revive, TheAdvertBringsTheHeroBackAtItsSavedHealthAndNothingElseDoes) {
    save.store().SetInt("Health", 140);
    Load(1);
    RunUntilTheWave();
    // The wound leaves 80 of 140 before the fatal blow, so a revive that restored the last health
    // instead of the saved maximum would show.
    game->hero().GetDamage(60);
    Kill();
    waves().Revive();
    ASSERT_EQ(ads.requests.size(), 1u);
    EXPECT_EQ(ads.requests[0].placement, "revive");
    EXPECT_TRUE(game->hero().IsDie()) << "nothing before the advert ends";
    ads.Complete(0, GetParam().advertSucceeds);
    game->Frames(1);
    const bool revived = GetParam().advertSucceeds;
    EXPECT_EQ(game->hero().IsDie(), !revived);
    EXPECT_EQ(game->hero().HealthPoints(), revived ? 140 : 0);
    EXPECT_EQ(Shown("LoseWindow"), !revived);
    EXPECT_EQ(game->scene().time().timeScale, revived ? 1.0f : 0.0f);
    EXPECT_EQ(AdsController::IsShowAD(game->scene()), !revived);
}

INSTANTIATE_TEST_SUITE_P(Adverts, Revive, ::testing::Values(ReviveCase{true}, ReviveCase{false}));

// A level counts as finished by a win alone; a defeat followed by a revive continues the same
// level.
TEST_F(Victory, ADefeatAndItsReviveSendNoLevelFinish) {
    Load(2);
    RunUntilTheWave();
    analytics.events.clear();
    Kill();
    waves().Revive();
    ads.Complete(0, true);
    for (const std::string& name : EventNames())
        EXPECT_NE(name, "level_finish");
}

// What a revive leaves: never a game with neither a countdown nor a wave that goes on.
class CountdownAfterRevive : public Victory {
protected:
    // Expects a fallen hero. It completes the newest request with success, and the hero is up as
    // soon as Complete returns, without a frame.
    void Revived() {
        waves().Revive();
        ads.Complete(ads.requests.size() - 1, true);
        ASSERT_FALSE(game->hero().IsDie());
    }
};

// The blow falls 12 s in, so 18 s are left, and the 2 s before the lose window must not be taken
// off. The revive continues from that value instead of starting a fresh 30 s.
TEST_F(CountdownAfterRevive, ACountdownTheDefeatStoppedGoesOnFromWhereItStood) {
    Load(1);
    waves().StartTimerWave(false, 0.0f);
    game->Seconds(12.0f);
    const size_t events = analytics.events.size();
    Kill();
    const float left = waves().Timer();
    EXPECT_NEAR(left, 18.0f, 3 * GameTestScene::kFrame);
    game->Seconds(5.0f);
    EXPECT_EQ(waves().Timer(), left) << "frozen behind the lose window";

    Revived();
    game->Seconds(4.0f);
    EXPECT_NEAR(waves().Timer(), left - 4.0f, 3 * GameTestScene::kFrame);
    EXPECT_TRUE(Shown("Timer"));
    EXPECT_FALSE(waves().IsStartWave());
    // After the 4 s above, left - 4 s remain; the limit of left - 3 s gives one second of margin.
    ASSERT_TRUE(game->StepUntil([&] { return waves().IsStartWave(); }, left - 3.0f))
        << "the armies march when what was left runs out";
    EXPECT_EQ(analytics.events.size(), events) << "the same level goes on";
}

// Continue and the revive can both resume the countdown. If each started its own, 2 s of play
// would take 4 s off the timer.
TEST_F(CountdownAfterRevive, APauseOverTheLoseWindowStillLeavesOneCountdown) {
    Load(1);
    waves().StartTimerWave(false, 0.0f);
    game->Seconds(12.0f);
    Kill();
    waves().PauseGame();
    waves().ContinueGame();  // the pause window's continue, with the lose window still up
    Revived();
    const float left = waves().Timer();
    game->Seconds(2.0f);
    EXPECT_NEAR(waves().Timer(), left - 2.0f, 3 * GameTestScene::kFrame)
        << "one countdown, counting once a frame";
}

// The defeat empties the squad while the wave flag stays set. With nobody left to fall and so
// trigger the next countdown, the revive has to start one itself, with a full 30 s.
TEST_F(CountdownAfterRevive, AWaveLeftWithoutAttackersGetsItsCountdown) {
    Load(1, WithUnits());
    Enlist("Veteran");
    RunUntilTheWave();
    Kill();
    EXPECT_FALSE(waves().IsStartTimer());
    Revived();
    EXPECT_TRUE(waves().IsStartWave());
    EXPECT_TRUE(waves().IsStartTimer());
    game->Seconds(10.0f);
    EXPECT_NEAR(waves().Timer(), 20.0f, 3 * GameTestScene::kFrame);
}

// The counterpart of the test above: the revive re-forms the squad from the active player units,
// finds Newcomer, and so starts no countdown. Veteran is gone, since the defeat cleared the lists.
TEST_F(CountdownAfterRevive, AttackersBackOnTheirFeetCarryTheWaveOn) {
    Load(1, WithUnits());
    Enlist("Veteran");
    RunUntilTheWave();
    Kill();
    // A unit brought back with the hero registers at once, before the squad is re-formed.
    Enlist("Newcomer");
    Revived();
    ASSERT_EQ(waves().AttackPlayerUnits().size(), 1u);
    EXPECT_EQ(waves().AttackPlayerUnits()[0], &unit("Newcomer"));
    EXPECT_FALSE(waves().IsStartTimer()) << "the wave goes on";

    // A death is reported to all three lists. The countdown is due once the squad has lost its
    // last member.
    waves().RemoveActiveUnit(unit("Newcomer"));
    waves().RemoveUnit(unit("Newcomer"), TypeBot::Player);
    waves().RemoveActivePlayerUnit(unit("Newcomer"));
    EXPECT_TRUE(waves().IsStartTimer()) << "and ends in a countdown when they fall";
}

TEST_F(CountdownAfterRevive, APauseInTheSecondsBeforeTheLoseWindowLeavesTheCountdownStopped) {
    Load(1);
    waves().StartTimerWave(false, 0.0f);
    game->Seconds(12.0f);
    game->hero().GetDamage(100000);
    const float left = waves().Timer();
    game->Seconds(0.5f);
    waves().PauseGame();
    waves().ContinueGame();
    game->scene().time().timeScale = 1.0f;  // as the pause window's Continue leaves it
    game->Seconds(1.0f);
    EXPECT_EQ(waves().Timer(), left) << "the countdown waits for the revive";
    game->Seconds(0.6f);
    ASSERT_TRUE(Shown("LoseWindow"));
    Revived();
    game->Seconds(2.0f);
    EXPECT_NEAR(waves().Timer(), left - 2.0f, 3 * GameTestScene::kFrame);
}

// What may come in the two seconds between the hero's fall and the lose window: none of it may
// take the lose window's routine with it and leave a dead hero with nothing to answer.
enum class Phase { BeforeTheFirstCountdown, Countdown, Wave };
enum class Interloper { Win, AUnitFalls, ACountdownRequest };

struct DefeatCase {
    const char* name;
    Phase phase;
    Interloper interloper;
};

class DefeatStands : public CountdownAfterRevive, public ::testing::WithParamInterface<DefeatCase> {
protected:
    // Brings the game one second into the wanted phase. Veteran is enlisted before the wave
    // because the squad is formed at its start; for BeforeTheFirstCountdown nothing but time
    // passes.
    void Reach(Phase phase) {
        if (phase == Phase::Countdown) waves().StartTimerWave(false, 0.0f);
        if (phase == Phase::Wave) {
            Enlist("Veteran");
            RunUntilTheWave();
        }
        game->Seconds(1.0f);
    }
    void Interrupt(Interloper interloper) {
        switch (interloper) {
            case Interloper::Win:  // a shot already in flight fells the enemy's main building
                waves().Win();
                break;
            case Interloper::AUnitFalls:  // one trained after the defeat, say
                // Adding and removing a unit at once imitates the fall of the last one, a report
                // that outside a defeat may start a countdown.
                waves().AddActivePlayerUnit(unit("Newcomer"));
                waves().RemoveActivePlayerUnit(unit("Newcomer"));
                break;
            case Interloper::ACountdownRequest:  // a barracks finished in those seconds
                waves().StartTimerWave(false, 0.0f);
                break;
        }
    }
};

// The interruption comes halfway through the 2 s delay. It must change neither the delay nor the
// wave, and send no events; afterwards the revive alone sets the game going again.
TEST_P(DefeatStands, TheLoseWindowComesAndTheReviveLeavesACountdown) {
    const DefeatCase& c = GetParam();
    Load(1, WithUnits());
    Reach(c.phase);
    analytics.events.clear();
    game->hero().GetDamage(100000);
    game->Seconds(1.0f);
    Interrupt(c.interloper);
    EXPECT_FALSE(waves().IsCountdownRunning()) << "no countdown while the defeat stands";
    game->Seconds(1.1f);
    ASSERT_TRUE(Shown("LoseWindow"));
    EXPECT_EQ(game->scene().time().timeScale, 0.0f);
    EXPECT_EQ(waves().NumberWave(), 1) << "no wave was won";
    EXPECT_EQ(save.store().GetInt("NumberWave"), 1);
    EXPECT_TRUE(EventNames().empty()) << "neither a level finished nor one started";

    Revived();
    EXPECT_FALSE(Shown("LoseWindow"));
    EXPECT_EQ(game->scene().time().timeScale, 1.0f);
    EXPECT_TRUE(waves().IsCountdownRunning()) << "something carries the game on";
    // An accepted win would open its window 3 s later, so waiting past that shows that none was
    // left pending.
    game->Seconds(3.1f);
    EXPECT_FALSE(Shown("WinBanner"));
    EXPECT_FALSE(Shown("WinWindow"));
}

INSTANTIATE_TEST_SUITE_P(
    Interlopers, DefeatStands,
    ::testing::Values(DefeatCase{"AWinInAWave", Phase::Wave, Interloper::Win},
                      DefeatCase{"AWinInACountdown", Phase::Countdown, Interloper::Win},
                      DefeatCase{"TheLastOfTheSquadFalling", Phase::Wave, Interloper::AUnitFalls},
                      DefeatCase{"TheFirstCountdownAskedFor", Phase::BeforeTheFirstCountdown,
                                 Interloper::ACountdownRequest}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Teleport ----

struct TeleportCase {
    int wonWave;
    bool teleport;
    bool ratingPrompt;
};

class Teleport : public Victory, public ::testing::WithParamInterface<TeleportCase> {
protected:
    // Adds a hidden prompt, the controller that refers to it by name, and an object whose
    // MovementPlayer tells whether walking is allowed.
    static GameTestLayout WithPromptAndWalk() {
        GameTestLayout layout;
        layout.extraObjects.push_back(Obj("Prompt", false));
        layout.extraObjects.push_back(Obj(
            "Services", true, {{{"type", "RateUsController"}, {"rateUsGameObject", "Prompt"}}}));
        layout.extraObjects.push_back(Obj("Walk", true, {{{"type", "MovementPlayer"}}}));
        return layout;
    }
    glm::vec3 HeroAt() { return game->hero().transform().position(); }
    bool CanMove() { return game->Object("Walk").GetComponent<MovementPlayer>()->IsCanMove(); }
};

// Three moments matter: at 3 s the hero moves, it is then held for one second, and by 4.1 s it can
// walk again and the prompt, if due, has stopped the time.
TEST_P(Teleport, AWinWithATeleportPendingMovesTheHeroAfterThreeSeconds) {
    const TeleportCase c = GetParam();
    Load(c.wonWave, WithPromptAndWalk());
    waves().ChangeStateTeleport(c.teleport);
    const glm::vec3 start = HeroAt();
    waves().Win();
    game->Seconds(2.9f);
    EXPECT_EQ(HeroAt(), start);
    game->Seconds(0.2f);
    const glm::vec3 point = game->Object("TeleportPoint").transform().position();
    EXPECT_EQ(HeroAt(), c.teleport ? point : start);
    EXPECT_EQ(CanMove(), !c.teleport) << "held still for a second";
    game->Seconds(1.0f);
    EXPECT_TRUE(CanMove());
    EXPECT_EQ(Shown("Prompt"), c.ratingPrompt);
    EXPECT_EQ(game->scene().time().timeScale, c.ratingPrompt ? 0.0f : 1.0f);
}

// The prompt needs both conditions: the first wave won and a teleport pending. The second and
// third cases each lack one of them.
INSTANTIATE_TEST_SUITE_P(Waves, Teleport,
                         ::testing::Values(TeleportCase{1, true, true},
                                           TeleportCase{1, false, false},
                                           TeleportCase{2, true, false}));

// Called directly, without a win or a pending flag, the teleport keeps the same delay.
TEST_F(Victory, TheTeleportAloneWaitsThreeSecondsToo) {
    Load(1);
    waves().TeleportHero();
    game->Seconds(3.1f);
    EXPECT_EQ(game->hero().transform().position(),
              game->Object("TeleportPoint").transform().position());
}

}  // namespace
}  // namespace stackfort
