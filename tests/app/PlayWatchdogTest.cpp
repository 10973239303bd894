// The headless run's watchdog on a small wave scene: it starts with the first countdown, counts
// the frames in which nothing moves the game on (no countdown counting, no battle, no window for
// the player) and, in a battle without a countdown, the frames in which no unit falls.

#include "app/PlayWatchdog.h"

#include <gtest/gtest.h>

#include "army/BotController.h"
#include "tests/progress/TempSave.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

constexpr double kFrame = GameTestScene::kFrame;

class PlayWatchdogTest : public ::testing::Test {
protected:
    PlayWatchdogTest() : game(save.get(), {.extraObjects = Units()}) { Watch(1.0); }

    static Json Units() {
        Json units = Json::array();
        for (const char* name : {"UnitA", "UnitB"}) {
            units.push_back(StandingUnit(name));
        }
        return units;
    }
    // Frames as the headless runner steps them, each observed after it ran.
    void Watch(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
            game.scene().Step(GameTestScene::kFrame);
            watchdog.Observe(game.scene(), kFrame);
        }
    }
    BotController& unit(std::string_view name) {
        return *game.Object(name).GetComponent<BotController>();
    }
    WaveController& waves() { return game.waves(); }

    TempSave save;
    GameTestScene game;
    PlayWatchdog watchdog;
};

TEST_F(PlayWatchdogTest, WatchesNothingBeforeTheFirstCountdown) {
    Watch(10.0);
    EXPECT_FALSE(watchdog.Started());
    EXPECT_EQ(watchdog.Describe(), "no countdown yet");
    waves().StartTimerWave(false, 0.0f);
    Watch(1.0);
    EXPECT_TRUE(watchdog.Started());
    EXPECT_EQ(watchdog.Describe(), "longest stall 0.0 s, longest battle lull 0.0 s");
}

TEST_F(PlayWatchdogTest, ADefeatInACountdownStandsStillUntilTheLoseWindowShows) {
    waves().StartTimerWave(false, 0.0f);
    Watch(5.0);
    waves().Lose();
    Watch(6.0);
    EXPECT_NEAR(watchdog.LongestStall(), 2.0, 2 * kFrame) << "the lose window waits 2 s";
    EXPECT_EQ(watchdog.LongestLull(), 0.0);
}

// Held with neither the pause window nor any other: a game nobody can move on.
TEST_F(PlayWatchdogTest, ACountdownHeldWithoutAWindowIsAStallForAsLongAsItLasts) {
    waves().StartTimerWave(false, 0.0f);
    Watch(1.0);
    waves().PauseGame();
    Watch(4.0);
    EXPECT_NEAR(watchdog.LongestStall(), 4.0, kFrame);
    waves().ContinueGame();
    game.scene().time().timeScale = 1.0f;
    Watch(2.0);
    EXPECT_NEAR(watchdog.LongestStall(), 4.0, kFrame) << "a stall ends when the countdown goes on";
}

TEST_F(PlayWatchdogTest, ABattleInWhichNobodyFallsIsALullUntilAUnitFalls) {
    waves().AddAllUnits(unit("UnitA"), TypeBot::Player);
    waves().AddAllUnits(unit("UnitB"), TypeBot::Enemy);
    waves().StartTimerWave(false, 0.0f);
    for (int frame = 0; frame < 31 * 60 && !waves().IsStartWave(); ++frame)
        Watch(kFrame);
    ASSERT_TRUE(waves().IsStartWave());
    EXPECT_LE(watchdog.LongestLull(), kFrame) << "the countdown is no lull";
    Watch(9.0);
    waves().RemoveUnit(unit("UnitA"), TypeBot::Player);
    Watch(5.0);
    const double lull = watchdog.LongestLull();
    EXPECT_NEAR(lull, 9.0, 3 * kFrame);
    waves().RemoveUnit(unit("UnitB"), TypeBot::Enemy);
    Watch(7.0);
    EXPECT_EQ(watchdog.LongestLull(), lull) << "each fall ends the lull";
    EXPECT_EQ(watchdog.LongestStall(), 0.0);
}

}  // namespace
}  // namespace stackfort
