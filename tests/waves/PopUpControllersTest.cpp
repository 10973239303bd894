// The reward pop-ups' buttons over a wave controller that lists them (its first place left to
// the exoskeleton offer, as the game scene does), a hero and the advert double.

#include <gtest/gtest.h>

#include "hero/PlayerController.h"
#include "platform/ui/UiText.h"
#include "progress/Keys.h"
#include "progress/Progress.h"
#include "services/AdsController.h"
#include "tests/services/ServiceTestScene.h"
#include "waves/PopUpControllers.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// The null entry holds the first place of the pop-up list, leaving Coins at index 1 and Leveling
// at index 2. Both windows start hidden, as the tests count which of them are shown. The Forge is
// included because the upgrade claim makes its purchases there.
Json PopUpScene() {
    Json item =
        Obj("Item", {{{"type", "ResourceController"}, {"typeResource", "InventoryResource"}}});
    return Json::array(
        {Obj("Waves", {{{"type", "WaveController"},
                        {"popUpWindows", {nullptr, "Coins", "Leveling"}},
                        {"_popUpControllers", "PopUps"}}}),
         Obj("Hero",
             {{{"type", "PlayerController"},
               {"inventory", "Hero/Inventory"},
               {"resourcePrefab", {"Templates/Item"}}}},
             {Obj("Inventory")}),
         Obj("Templates", Json::array(), {item}, false),
         Obj("PopUps", {{{"type", "PopUpControllers"},
                         {"_waveController", "Waves"},
                         {"_playerController", "Hero"},
                         {"_levelingPlayerBuildController", "Forge"},
                         {"winPopUp", "Coins"},
                         {"levelingPopUp", "Leveling"},
                         {"levelArmourText", "Leveling/Armour"},
                         {"levelDamageText", "Leveling/Damage"}}}),
         Obj("Forge", {{{"type", "LevelingPlayerBuildController"},
                        {"_typeBuildings", "Player"},
                        {"buildController", "ForgeSite"},
                        {"_playerController", "Hero"}}}),
         Obj("ForgeSite", {{{"type", "BuildController"}}}, Json::array(), false),
         Obj("Coins", Json::array(), Json::array(), false),
         Obj("Leveling", Json::array(),
             {Obj("Armour", {{{"type", "UiText"}}}), Obj("Damage", {{{"type", "UiText"}}})},
             false)});
}

// Tests act either by showing a window by hand or by letting the wave controller's delay show one.
// Since that draw is random, they check how many windows are shown unless they have set the window
// themselves.
class RewardPopUps : public ::testing::Test {
protected:
    RewardPopUps() {
        game.Load(PopUpScene());
        game.Frames(1);
    }
    PopUpControllers& popUps() { return game.Get<PopUpControllers>("PopUps"); }
    WaveController& waves() { return game.Get<WaveController>("Waves"); }
    int Coins() { return game.Get<PlayerController>("Hero").CurrentMoney(); }
    std::string Text(std::string_view path) { return game.Get<UiText>(path).text(); }
    // Rounds to the nearest frame instead of cutting off, so 29.9 s is 1794 frames even if the
    // float product falls just short.
    void Seconds(float seconds) { game.Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // Which pop-up the delay shows is drawn at random: one of them, or none.
    int ShownCount() { return int(game.Shown("Coins")) + int(game.Shown("Leveling")); }

    TempSave save;
    ServiceTestScene game{save.get()};
};

enum class Answer { Claim, Close };

// The answer and the advert's result are the input, the rest is expected afterwards.
// advertSucceeds has no effect on a Close, which requests no advert.
struct CoinCase {
    const char* name;
    Answer answer;
    bool advertSucceeds;
    int coinsAfter;
    bool stillShown;
    bool rearmed;  // the next pop-up comes 30 s later
};

void PrintTo(const CoinCase& c, std::ostream* out) {
    *out << c.name;
}

class CoinPopUp : public RewardPopUps, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinPopUp, PaysOnlyForAWatchedAdvert) {
    const CoinCase& c = GetParam();
    // Shown directly, without the delay, so the random draw cannot put the other pop-up here.
    game.Object("Coins").SetActive(true);
    if (c.answer == Answer::Claim) {
        popUps().ClaimRewardWinWindow();
        ASSERT_EQ(game.ads.requests.size(), 1u);
        EXPECT_EQ(game.ads.requests[0].placement, "claim_reward_win");
        EXPECT_TRUE(game.Shown("Coins")) << "open while the advert plays";
        EXPECT_EQ(Coins(), 0);
        // Until this call the claim is only a request: the window is open and the hero has no
        // coins. Completing it with true pays, and with false leaves both as they were.
        game.ads.Complete(0, c.advertSucceeds);
    } else {
        popUps().CloseWinWindow();
        EXPECT_TRUE(game.ads.requests.empty()) << "closing shows no advert";
    }
    EXPECT_EQ(Coins(), c.coinsAfter);
    // The save must agree with the hero, so a payment that was never stored would fail here.
    EXPECT_EQ(save.store().GetInt("Money"), c.coinsAfter);
    EXPECT_EQ(game.Shown("Coins"), c.stillShown);
    EXPECT_EQ(AdsController::IsShowAD(game.scene()),
              c.answer == Answer::Claim && !c.advertSucceeds);

    // The two waits straddle the 30 s delay: 1794 frames, then 12 more, which makes 30.1 s. A
    // re-armed pop-up must be absent after the first and present after the second.
    Seconds(29.9f);
    EXPECT_EQ(ShownCount(), c.stillShown ? 1 : 0);
    Seconds(0.2f);
    if (c.rearmed) {
        EXPECT_EQ(ShownCount(), 1) << "the next pop-up, 30 s later";
    } else {
        // After a failed claim Coins is still open and no new delay runs, so Leveling must not
        // join it.
        EXPECT_FALSE(game.Shown("Leveling"));
        EXPECT_TRUE(game.Shown("Coins"));
    }
}

// Only the watched claim pays, 150 coins. The failed one is also the only row that keeps its
// window and arms no new delay.
INSTANTIATE_TEST_SUITE_P(
    Table, CoinPopUp,
    ::testing::Values(CoinCase{"ClaimWatched", Answer::Claim, true, 150, false, true},
                      CoinCase{"ClaimFailed", Answer::Claim, false, 0, true, false},
                      CoinCase{"Close", Answer::Close, false, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Contrasts the two ways of closing. After Leveling the next countdown request brings a pop-up
// within 0.1 s; after Coins a new delay is running, so the same request shows nothing yet.
TEST_F(RewardPopUps, OnlyTheCoinPopUpsCloseReArmsTheDelayForTheNextCountdown) {
    struct Case {
        const char* closed;
        bool shownAtOnce;  // by the next countdown request
    };
    for (const Case c : {Case{"Leveling", true}, Case{"Coins", false}}) {
        SCOPED_TRACE(c.closed);
        // Loading again gives each case fresh controllers, so the delay armed by one cannot carry
        // over into the next.
        game.Load(PopUpScene());
        game.Frames(1);
        waves().StartTimerWave(false, 0.0f);
        Seconds(30.1f);
        ASSERT_EQ(ShownCount(), 1) << "the first pop-up";
        // The draw may have picked either window, so both are hidden and the one under test is
        // shown, which makes the case repeatable.
        game.Object("Coins").SetActive(false);
        game.Object("Leveling").SetActive(false);
        game.Object(c.closed).SetActive(true);

        // Compared as a string_view because == on two char pointers would compare addresses, not
        // text.
        if (std::string_view(c.closed) == "Leveling")
            popUps().StartCloseLevelingPopUp();
        else
            popUps().CloseWinWindow();
        EXPECT_EQ(ShownCount(), 0) << "closed in the same frame";
        EXPECT_TRUE(game.ads.requests.empty());
        // An assertion rather than an expectation, because the request that follows has to start a
        // new countdown and not meet a running one.
        ASSERT_FALSE(waves().IsStartTimer()) << "the countdown has run out";
        waves().StartTimerWave(false, 0.0f);
        Seconds(0.1f);
        EXPECT_EQ(ShownCount(), c.shownAtOnce ? 1 : 0);
    }
}

// The claim's own advert first; then the forge's two purchases, paid here with the hero's coins.
TEST_F(RewardPopUps, TheUpgradeClaimBuysADamageAndAnArmourLevelOnceItsAdvertIsWatched) {
    game.Object("Leveling").SetActive(true);
    // Enough for both purchases, so a level that fails to rise cannot be put down to missing
    // coins.
    game.Get<PlayerController>("Hero").SetCurrentMoney(10000);
    const Progress progress = Progress::Of(popUps());
    const int damage = progress.Get(keys::LevelDamage);
    const int armour = progress.Get(keys::LevelArmour);
    // The unwatched pass goes first: it must change nothing, so the watched pass starts with the
    // same levels and the window still open.
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        // Emptied so that this pass's advert is the only entry and index 0 refers to it.
        game.ads.requests.clear();
        popUps().StsrtClaimRewardLeveling();
        ASSERT_EQ(game.ads.requests.size(), 1u);
        EXPECT_EQ(game.ads.requests[0].placement, "claim_reward_leveling_pop_up");
        game.ads.Complete(0, watched);
        // The levels and the window are checked one frame after the advert ends, not within the
        // completion call itself.
        game.Frames(1);
        EXPECT_EQ(progress.Get(keys::LevelDamage), damage + (watched ? 1 : 0));
        EXPECT_EQ(progress.Get(keys::LevelArmour), armour + (watched ? 1 : 0));
        EXPECT_EQ(game.Shown("Leveling"), !watched) << "it stays until the reward is granted";
    }
    EXPECT_LT(Coins(), 10000) << "the levels themselves were paid";
}

TEST_F(RewardPopUps, EveryPopUpShownCarriesTheSavedUpgradeLevels) {
    // Written after the scene has loaded, so the labels can show 3 and 5 only if the levels are
    // read again when the pop-up comes.
    save.store().SetInt("LevelArmour", 3);
    save.store().SetInt("LevelDamage", 5);
    waves().DelayActivatePopUpWindow(0.5f);
    // Still empty before the 0.5 s delay is over: the text is filled in with the pop-up, not at
    // load.
    EXPECT_EQ(Text("Leveling/Armour"), "");
    Seconds(0.6f);
    EXPECT_EQ(Text("Leveling/Armour"), "Level 3");
    EXPECT_EQ(Text("Leveling/Damage"), "Level 5");

    save.store().SetInt("LevelArmour", 4);
    // Refreshes the label at once, without a frame or another pop-up.
    popUps().UpdateLevelingText();
    EXPECT_EQ(Text("Leveling/Armour"), "Level 4");
}

}  // namespace
}  // namespace stackfort
