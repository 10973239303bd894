/*
 * Covers what the game reports about itself: level events, the device tier sent as an advert
 * keyword, and the start of analytics collection. Level events are filled into tables shared
 * through the scene and then handed to the analytics service, which is either the recording double
 * or a StoreAnalytics writing to the save. The tier and collection tests load one controller into
 * a scene, run a frame and look at what reached the doubles and the save.
 */
#include <gtest/gtest.h>

#include "platform/services/StoreAnalytics.h"
#include "services/AppEvents.h"
#include "services/QuorvelStatsController.h"
#include "tests/services/ServiceTestScene.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Keeps the table's order, so a comparison also fails when entries are merely rearranged. The
// order matters because the tests below read parameters by position.
std::vector<std::string> Keys(const EventParameters& table) {
    std::vector<std::string> keys;
    for (const auto& entry : table)
        keys.push_back(entry.first);
    return keys;
}

TEST(AppEvents, TablesAreSeededOnceAndKeepTheirValuesWhenAnotherSceneStarts) {
    TempSave save;
    ServiceTestScene game(save.get());
    game.Load(Json::array({Obj("Events", {{{"type", "AppEvents"}}})}));
    game.Frames(1);
    AppEvents::Tables& tables = AppEvents::Shared(game.scene());
    EXPECT_EQ(Keys(tables.levelFinish),
              (std::vector<std::string>{"level_number", "level_name", "level_count", "level_loop",
                                        "result"}));
    // Writes 4 and 7 into the shared levelStart table at positions 0 and 2. If a later start
    // seeded the table anew, the two checks below would no longer find them.
    AppEvents::LevelStartEvent(game.scene(), 4, "01_name", 7, 1);
    // A second catalogue starting (the next scene's) leaves the tables as they are.
    game.scene().CreateObject("Again").AddComponent<AppEvents>();
    game.Frames(1);
    EXPECT_EQ(std::get<int>(tables.levelStart[0].second), 4);
    EXPECT_EQ(std::get<int>(tables.levelStart[2].second), 7);
    AppEvents::LevelFinishEvent(game.scene(), 4, "01_name", 7, 1, "Win");
    // Stops the test here if an event is missing, since the next lines index into the list.
    ASSERT_EQ(game.analytics.events.size(), 2u);
    EXPECT_EQ(game.analytics.events[1].name, "level_finish");
    EXPECT_EQ(std::get<std::string>(game.analytics.events[1].parameters[4].second), "Win");
}

TEST(AppEvents, TheFirstCountdownSendsLevelStartIntoTheSavesEventLog) {
    TempSave save;
    ServiceTestScene game(save.get());
    StoreAnalytics log(save.store());
    // Takes the place of the recording double before the scene loads, so level events go to the
    // save's log.
    game.services.Provide<AnalyticsService>(log);
    game.Load(Json::array(
        {Obj("Events", {{{"type", "AppEvents"}}}), Obj("Waves", {{{"type", "WaveController"}}})}));
    game.Frames(1);
    game.Get<WaveController>("Waves").StartTimerWave(false, 0.0f);
    game.Get<WaveController>("Waves").StartTimerWave(false, 0.0f);  // ignored while it runs
    // The log is read back through the file's path, so the frame has to be committed first.
    save.store().CommitFrame();
    std::string error;
    const auto events = SaveStore::ReadEventLog(save.store().Path(), error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ((*events)[0].name, "level_start");
    // The parameters are compared as JSON text, so key order and number format count too. A fresh
    // save gives level 1, count 0 and loop 1.
    EXPECT_EQ((*events)[0].parameters,
              R"({"level_number":1,"level_name":"01_name","level_count":0,"level_loop":1})");
}

struct TierCase {
    DeviceFigures device;
    const char* tier;
};

class Tier : public ::testing::TestWithParam<TierCase> {};

TEST_P(Tier, EveryBarMustBePassed) {
    EXPECT_EQ(QuorvelStatsController::TierOf(GetParam().device), GetParam().tier);
}

// The first row only just passes, and the next five lower one figure by 1. The first two figures
// must therefore exceed 5000 and 2000, while exactly 8, 1080 and 1920 are enough for the rest. A
// figure of -1 fails its bar however large the others are, and so does a device with default
// figures.
INSTANTIATE_TEST_SUITE_P(Edges, Tier,
                         ::testing::Values(TierCase{{5001, 2001, 8, 1080, 1920}, "upper"},
                                           TierCase{{5000, 2001, 8, 1080, 1920}, "lower"},
                                           TierCase{{5001, 2000, 8, 1080, 1920}, "lower"},
                                           TierCase{{5001, 2001, 7, 1080, 1920}, "lower"},
                                           TierCase{{5001, 2001, 8, 1079, 1920}, "lower"},
                                           TierCase{{5001, 2001, 8, 1080, 1919}, "lower"},
                                           TierCase{{64000, -1, 32, 3840, 2160}, "lower"},
                                           TierCase{{}, "lower"}));

class FixedDevice : public DeviceInfo {
public:
    // Clears every bar in the table above, so the expected tier is "upper".
    DeviceFigures Figures() const override { return {16000, 4000, 16, 1440, 2560}; }
};

TEST(DeviceTier, TheKeywordIsSetOnlyOnTheFirstRunOfAnInstallation) {
    TempSave save;
    ServiceTestScene game(save.get());
    FixedDevice device;
    // Provided before Load, because the tier is worked out when the controller starts.
    game.services.Provide<DeviceInfo>(device);
    game.Load(Json::array({Obj("Stats", {{{"type", "QuorvelStatsController"}}})}));
    game.Frames(1);
    EXPECT_EQ(game.ads.keywords, std::vector<std::string>{"upper"});
    // This saved mark is what tells the second load, which uses the same save, that the tier has
    // already been sent.
    EXPECT_EQ(save.store().GetInt("IsGetTier"), 1);
    // Emptied so that a keyword set by the second load could not be mistaken for the first one.
    game.ads.keywords.clear();
    game.Load(Json::array({Obj("Stats", {{{"type", "QuorvelStatsController"}}})}));
    game.Frames(1);
    EXPECT_TRUE(game.ads.keywords.empty());
}

TEST(DeviceTier, ASecondInstanceInTheSameApplicationGoes) {
    TempSave save;
    ServiceTestScene game(save.get());
    game.Load(Json::array({Obj("Stats", {{{"type", "QuorvelStatsController"}}}),
                           Obj("Stats2", {{{"type", "QuorvelStatsController"}}})}));
    // The instance listed first in the scene stays, and the later one is gone with its whole
    // object by the end of the second frame.
    game.Frames(2);
    EXPECT_NE(game.scene().Find("Stats"), nullptr);
    EXPECT_EQ(game.scene().Find("Stats2"), nullptr);
}

TEST(AnalyticsStart, CollectionGoesOnWhenTheCheckEndsWhateverItFound) {
    TempSave save;
    ServiceTestScene game(save.get());
    game.Load(Json::array({Obj("Start", {{{"type", "AnalyticsStartController"}}})}));
    game.Frames(1);
    EXPECT_FALSE(game.analytics.collecting);
    // Calling an empty std::function would throw, so the test stops here if no check was
    // requested.
    ASSERT_TRUE(game.analytics.pendingCheck);
    // Reports a failed check: collection is expected to go on even then.
    game.analytics.pendingCheck(false);
    EXPECT_TRUE(game.analytics.collecting);
}

}  // namespace
}  // namespace stackfort
