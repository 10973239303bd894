/*
 * Drives AdsController against an advert layer that finishes a request only when the test says so.
 * ShowRewardAD leaves a request in game.ads, and Complete then reports success or failure by the
 * request's index. The outcome shows in two places: whether the reward ran, and the scene's shared
 * isShowAD flag, which also decides whether WaveController's pause window is due.
 */
#include <gtest/gtest.h>

#include "services/AdsController.h"
#include "tests/services/ServiceTestScene.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

class AdsControllerTest : public ::testing::Test {
protected:
    AdsControllerTest() : game(save.get()) {
        game.Load(Json::array({Obj("Window"), Obj("Waves", {{{"type", "WaveController"}}})}));
        game.Frames(1);
    }
    GameObject& window() { return game.Object("Window"); }
    AdsController::State& state() { return AdsController::Shared(game.scene()); }

    // Declared before game, which is built from it and so has to be destroyed first.
    TempSave save;
    ServiceTestScene game;
};

struct PlacementCase {
    const char* placement;
    std::vector<bool> completions;  // in request order, one request per entry
    std::vector<int> rewardsRun;    // which requests' rewards ran, in order
    bool showingAfter;
};

class Placements : public AdsControllerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placements, TheRewardRunsOnlyOnSuccessAndOnlyTheLatestRequestsOnce) {
    const PlacementCase& c = GetParam();
    std::vector<int> ran;
    // All requests are made before one completes, so a later request replaces the reward of an
    // earlier one that is still open.
    for (size_t i = 0; i < c.completions.size(); ++i)
        AdsController::ShowRewardAD(c.placement, &window(), [&ran, i] { ran.push_back(int(i)); });
    ASSERT_EQ(game.ads.requests.size(), c.completions.size());
    EXPECT_EQ(game.ads.requests[0].placement, c.placement);
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the request";
    for (size_t i = 0; i < c.completions.size(); ++i)
        game.ads.Complete(i, c.completions[i]);
    EXPECT_EQ(ran, c.rewardsRun);
    EXPECT_EQ(state().isShowAD, c.showingAfter);
}

// Two successes run reward 1 at the first completion and nothing at the second. With {true,
// false}, request 0's success already runs reward 1, and the failure after it neither runs a
// reward nor raises the flag again. A lone failure leaves isShowAD true.
INSTANTIATE_TEST_SUITE_P(
    Rewarded, Placements,
    ::testing::Values(PlacementCase{"revive", {true}, {0}, false},
                      PlacementCase{"claim_reward_win_x5", {false}, {}, true},
                      PlacementCase{"unit_for_reward", {true, true}, {1}, false},
                      PlacementCase{"get_exoskeleton", {false, true}, {1}, false},
                      PlacementCase{"open_skin", {true, false}, {1}, false}));

TEST_F(AdsControllerTest, AFailedAdvertKeepsThePauseWindowClosedUntilOneSucceeds) {
    WaveController& waves = game.Get<WaveController>("Waves");
    AdsController::ShowRewardAD("revive", &window(), [] {});
    game.ads.Complete(0, false);
    // The pause arrives while the flag is still up and is remembered: once the second advert
    // succeeds, the window is due without another pause call.
    waves.OnApplicationPause(true);
    EXPECT_FALSE(waves.IsPauseWindowDue());
    AdsController::ShowRewardAD("revive", &window(), [] {});
    game.ads.Complete(1, true);
    EXPECT_TRUE(waves.IsPauseWindowDue());
}

TEST_F(AdsControllerTest, ARewardForAWindowThatWentAwayIsNotRun) {
    bool ran = false;
    AdsController::ShowRewardAD("increase_hp", &window(), [&] { ran = true; });
    game.scene().Destroy(window());
    // Lets the destruction take effect before the advert completes. The flag must still drop,
    // though the reward is skipped.
    game.Frames(1);
    game.ads.Complete(0, true);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(state().isShowAD);
}

TEST_F(AdsControllerTest, TheDelayedInterstitialClosesTheWindowInTheSameFrame) {
    bool closed = false;
    auto& waves = game.Get<WaveController>("Waves");
    waves.StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        "close_building_window", &window(), [&] { closed = true; }));
    // No frame runs after StartRoutine, so the callback must have been called inside it, without
    // an advert request.
    EXPECT_TRUE(closed);
    EXPECT_TRUE(game.ads.requests.empty());
    EXPECT_FALSE(state().isShowAD);
}

TEST_F(AdsControllerTest, TheWaveControllerAsksForTheBannerAtTheBottomTwoSecondsIn) {
    EXPECT_FALSE(game.ads.bannerShown);
    // At 60 frames a second, 125 frames are a little over two seconds.
    game.Frames(125);
    EXPECT_TRUE(game.ads.bannerShown);
    EXPECT_EQ(game.ads.bannerPosition, BannerPosition::BottomCenter);
}

}  // namespace
}  // namespace stackfort
