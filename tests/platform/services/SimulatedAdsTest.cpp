/*
 * Drives the simulated advert service with hand-made time steps and checks when its completions
 * arrive, which screens it puts up and which presses and keys it takes. A test asks for an advert,
 * passes seconds in through Tick and reads the outcome from an int that the completion writes. The
 * fixture supplies the settings, a scene and a requesting object, and a parameterised suite reuses
 * it for the modes that show no screen. No real clock is involved, so the ticks alone decide when
 * something happens.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/AdLayout.h"
#include "platform/services/SimulatedAds.h"

namespace stackfort {
namespace {

constexpr glm::vec2 kScreen{1080.0f, 1920.0f};

class SimulatedAdsTest : public ::testing::Test {
protected:
    // Completions as they arrive: -1 none yet, 0 failure, 1 success.
    AdService::Completion Record(int& into) {
        // Holds a reference, so the int must live until the completion has been delivered.
        return [&into](bool success) { into = success ? 1 : 0; };
    }
    SimulatedAdsSettings settings{.startUpSeconds = 1.0,
                                  .rewardedSeconds = 5.0,
                                  .rewardedReloadSeconds = 20.0,
                                  .interstitialCooldownSeconds = 30.0};
    Scene scene;
    // Must stay below scene: members are initialised in declaration order, and this one is created
    // from that scene.
    GameObject& requester = scene.CreateObject("Window");
};

TEST_F(SimulatedAdsTest, ARewardedAdvertSucceedsAtTheEndOfItsCountdownNeverInsideTheRequest) {
    SimulatedAds ads(AdsMode::Simulated, settings);
    int result = -1;
    EXPECT_FALSE(ads.ShowRewardedWithSubstitution(&requester, Record(result), "revive"));
    ads.Tick(1.0);
    ASSERT_TRUE(ads.Ready());
    EXPECT_TRUE(ads.ShowRewardedWithSubstitution(&requester, Record(result), "revive"));
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(ads.showing()->placement, "revive");
    // 4.9 of the 5.0 rewardedSeconds leave the advert up; the next 0.2 make 5.1 and cross the end.
    // The margin on both sides avoids resting on an exact floating-point sum.
    ads.Tick(4.9);
    EXPECT_EQ(result, -1);
    ads.Tick(0.2);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(ads.showing());
}

TEST_F(SimulatedAdsTest, KeysAreTakenWhileAScreenIsUpAndEscapeClosesIt) {
    SimulatedAds ads(AdsMode::Simulated, settings);
    ads.Tick(1.0);
    EXPECT_FALSE(ads.PressKey(true)) << "nothing up: the game has the key";
    int result = -1;
    ASSERT_TRUE(ads.ShowRewardedWithSubstitution(&requester, Record(result), "revive"));
    EXPECT_TRUE(ads.PressKey(false));
    EXPECT_TRUE(ads.showing()) << "Enter does not close an advert";
    EXPECT_TRUE(ads.PressKey(true));
    // A tick of zero seconds moves no countdown, so the 0 can only come from the early close.
    ads.Tick(0.0);
    EXPECT_EQ(result, 0) << "closed early: no reward";
    ads.OpenDebugger();
    EXPECT_TRUE(ads.PressKey(true));
    EXPECT_FALSE(ads.debuggerOpen());
}

TEST_F(SimulatedAdsTest, ClosingARewardedAdvertEarlyFailsAndTheNextRequestGetsAnInterstitial) {
    SimulatedAds ads(AdsMode::Simulated, settings);
    ads.Tick(1.0);
    int first = -1, second = -1;
    ads.ShowRewardedWithSubstitution(&requester, Record(first), "increase_hp");
    ads.Tick(1.0);
    EXPECT_TRUE(ads.Press(AdLayout(kScreen).CloseButton().center(), kScreen));
    ads.Tick(0.0);
    EXPECT_EQ(first, 0);
    // The rewarded advert is loading again: an interstitial stands in, under its own name.
    ads.ShowRewardedWithSubstitution(&requester, Record(second), "increase_hp");
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(ads.showing()->format, AdFormat::Interstitial);
    EXPECT_EQ(ads.showing()->placement, "increase_hp_i");
    // Closing an interstitial counts as success even with no time run, unlike a rewarded advert
    // closed early.
    ads.CloseAdvert();
    ads.Tick(0.0);
    EXPECT_EQ(second, 1);
    // Neither is ready now: no screen and no completion ever.
    int third = -1;
    EXPECT_FALSE(ads.ShowRewardedWithSubstitution(&requester, Record(third), "increase_hp"));
    // 19 seconds stay below the 30-second interstitial cooldown. The refused request must not be
    // kept and served later either, so third stays -1.
    ads.Tick(19.0);
    EXPECT_EQ(third, -1);
    EXPECT_FALSE(ads.InterstitialLoaded()) << "the cooldown keeps interstitials apart";
}

TEST_F(SimulatedAdsTest, WithoutARequesterNothingIsShownOrCompleted) {
    SimulatedAds ads(AdsMode::Instant, settings);
    int result = -1;
    EXPECT_FALSE(ads.ShowRewardedWithSubstitution(nullptr, Record(result), "revive"));
    // Instant mode answers an accepted request by the next tick, so -1 after this one means the
    // request was dropped, not delayed.
    ads.Tick(0.1);
    EXPECT_EQ(result, -1);
}

struct ModeCase {
    AdsMode mode;
    bool ready;
    int result;  // after the next frame
};

class Modes : public SimulatedAdsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, CompleteOnTheNextFrameWithoutAScreen) {
    SimulatedAds ads(GetParam().mode, settings);
    EXPECT_EQ(ads.Ready(), GetParam().ready);
    int result = -1;
    ads.ShowRewardedWithSubstitution(&requester, Record(result), "open_skin");
    // Even where the mode fixes the outcome beforehand, the completion waits for a Tick and never
    // runs inside the request.
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(ads.showing());
    ads.Tick(1.0 / 60.0);
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Headless, Modes,
                         ::testing::Values(ModeCase{AdsMode::Instant, true, 1},
                                           ModeCase{AdsMode::Fail, true, 0},
                                           ModeCase{AdsMode::None, false, -1}));

TEST_F(SimulatedAdsTest, ModesReadAsTheirNamesOnly) {
    EXPECT_EQ(ParseAdsMode("none"), AdsMode::None);
    EXPECT_EQ(ParseAdsMode("fail"), AdsMode::Fail);
    EXPECT_FALSE(ParseAdsMode("Instant"));
    EXPECT_FALSE(ParseAdsMode(""));
}

TEST_F(SimulatedAdsTest, EachImpressionReportsItsRevenueAndAHandlerMayLeaveWhileCalled) {
    SimulatedAds ads(AdsMode::Instant, settings);
    std::vector<std::string> units;
    // Declared ahead of the lambda that captures it: the handler reads the id when it runs, after
    // the assignment has stored it.
    AdService::HandlerId rewarded = 0;
    rewarded = ads.AddRevenueHandler(AdFormat::Rewarded, [&](const AdRevenue& revenue) {
        units.push_back(revenue.adUnitIdentifier);
        // Changes the set of handlers while one is being called. The loop shows two rewarded
        // adverts, yet only the first adds an entry to units.
        ads.RemoveRevenueHandler(rewarded);
    });
    ads.AddRevenueHandler(AdFormat::Banner, [&](const AdRevenue& revenue) {
        units.push_back(revenue.adUnitIdentifier);
    });
    ads.ToggleBanner(true, BannerPosition::BottomCenter);
    ads.ToggleBanner(true, BannerPosition::BottomCenter);  // already shown: no new impression
    for (int i = 0; i < 2; ++i) {
        ads.ShowRewardedWithSubstitution(&requester, nullptr, "revive");
        ads.Tick(0.1);
    }
    EXPECT_EQ(units, (std::vector<std::string>{"sim-banner-1", "sim-rewarded-1"}));
}

TEST_F(SimulatedAdsTest, TheBannerTakesPressesOnItsStripOnly) {
    SimulatedAds ads(AdsMode::Instant, settings);
    const AdLayout layout(kScreen);
    EXPECT_FALSE(ads.Press(layout.Banner(BannerPosition::BottomCenter).center(), kScreen));
    ads.ToggleBanner(true, BannerPosition::BottomCenter);
    EXPECT_TRUE(ads.Press(layout.Banner(BannerPosition::BottomCenter).center(), kScreen));
    // The middle of the screen, (540, 960), lies off the strip, so the press is left to the game.
    EXPECT_FALSE(ads.Press(kScreen * 0.5f, kScreen));
}

}  // namespace
}  // namespace stackfort
