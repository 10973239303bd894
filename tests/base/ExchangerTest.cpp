/*
 * Checks the exchanger's arithmetic and its side effects: resources become coins at ten to one,
 * rounded up, and a watched advert multiplies the result. The tests load the hero's stack, open
 * the window, which fixes the offer, then choose the plain or the advert exchange and finish the
 * advert through the fake service. Coins, stack, window, save and the next multiple are compared
 * afterwards. A second fixture starts from a tutorial save, where the first exchange follows its
 * own rules and passes the guidance on to the forge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "tests/base/BuildingsTestScene.h"

namespace stackfort {
namespace {

// The windows are marked as seen before loading, so that opening the exchanger shows its window
// instead of spending the call on recording a first visit.
class Exchanger : public BuildingsTestScene {
protected:
    void SetUp() override {
        MarkWindowsSeen();
        Load();
    }
    // The stack is filled before the window opens, since the offer is worked out at that moment.
    void Open(int carried) {
        GiveResource(carried);
        exchanger().ChangeExchangerWindow(true);
    }
    // An advert exchange watched to its end.
    void WatchedExchange(int carried) {
        // Requests pile up over a test, so the index of the new one is the list's size before the
        // call. The coins arrive only with the completion. A failed assertion leaves just this
        // helper, and the calling test runs on.
        Open(carried);
        const size_t request = game.ads.requests.size();
        exchanger().ChangeResourceAD();
        ASSERT_EQ(game.ads.requests.size(), request + 1);
        game.ads.Complete(request, true);
    }
};

struct OfferCase {
    const char* name;
    int carried;
    int watchedBefore;  // advert exchanges before this one: the multiple runs 3, 5, 7, 3
    const char* plain;
    const char* advert;
    const char* multiplier;
};

class Offers : public Exchanger, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(Offers, TheWindowOffersThePlainAndTheMultipliedCoins) {
    const OfferCase& c = GetParam();
    // Each earlier exchange empties the stack, so only `carried` units are left to offer, while
    // the multiple moves on one step per round.
    for (int i = 0; i < c.watchedBefore; ++i)
        WatchedExchange(30);
    Open(c.carried);
    EXPECT_EQ(Text("Canvas/Exchanger/Carried"), std::to_string(c.carried));
    EXPECT_EQ(Text("Canvas/Exchanger/Plain"), c.plain);
    EXPECT_EQ(Text("Canvas/Exchanger/Advert"), c.advert);
    EXPECT_EQ(Text("Canvas/Exchanger/Multiplier"), c.multiplier);
}

// Rounding up comes before multiplying: 25 units make 2.5, so 3 coins, and the advert offers 3 x 5
// = 15. Four units still earn 1 coin, 11 earn 2, and none earn 0. Three earlier adverts bring the
// multiple round to x3 again.
INSTANTIATE_TEST_SUITE_P(Rate10, Offers,
                         ::testing::Values(OfferCase{"TwentyFive", 25, 1, "3", "15", "x5"},
                                           OfferCase{"Four", 4, 0, "1", "3", "x3"},
                                           OfferCase{"Ten", 10, 2, "1", "7", "x7"},
                                           OfferCase{"Eleven", 11, 3, "2", "6", "x3"},
                                           OfferCase{"Nothing", 0, 0, "0", "0", "x3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each exchange of 25 is worth 3 coins before its multiple: 9, then 9 + 15 = 24, then 24 + 21 =
// 45. The placement names the multiple in force when the advert was requested, not the one that
// follows.
TEST_F(Exchanger, TheWatchedExchangePaysTheOfferAndTheMultipleRunsThreeFiveSevenThree) {
    WatchedExchange(25);
    EXPECT_EQ(game.ads.requests[0].placement, "exchange_resource_x3");
    EXPECT_EQ(hero().CurrentMoney(), 9);
    EXPECT_EQ(hero().CurrentResource(), 0);
    WatchedExchange(25);
    EXPECT_EQ(game.ads.requests[1].placement, "exchange_resource_x5");
    EXPECT_EQ(hero().CurrentMoney(), 24);
    EXPECT_EQ(exchanger().Multiplier(), 7);
    WatchedExchange(25);
    EXPECT_EQ(hero().CurrentMoney(), 45);
    EXPECT_EQ(exchanger().Multiplier(), 3);
    EXPECT_EQ(save.store().GetInt("Money"), 45);
}

TEST_F(Exchanger, ThePlainExchangePaysAtTheRateEmptiesTheStackAndClosesTheWindow) {
    Open(25);
    exchanger().ChangeResource();
    EXPECT_EQ(hero().CurrentMoney(), 3);
    EXPECT_EQ(hero().CurrentResource(), 0);
    EXPECT_TRUE(hero().ResourceControllers().empty());
    EXPECT_EQ(save.store().GetInt("Resources"), 0);
    EXPECT_FALSE(Shown("Canvas/Exchanger"));
    EXPECT_TRUE(game.ads.requests.empty());
    EXPECT_EQ(exchanger().Multiplier(), 3) << "only the watched exchange moves the multiple";
}

// The failed advert leaves coins, stack and window as they were, so the plain exchange can still
// pay 3. From then on the stack is empty and both buttons do nothing; the single request counted
// at the end is the failed one.
TEST_F(Exchanger, AFailedAdvertOrAnEmptyStackExchangesNothing) {
    Open(25);
    exchanger().ChangeResourceAD();
    game.ads.Complete(0, false);
    EXPECT_EQ(hero().CurrentMoney(), 0);
    EXPECT_EQ(hero().CurrentResource(), 25);
    EXPECT_TRUE(Shown("Canvas/Exchanger"));

    exchanger().ChangeResource();
    exchanger().ChangeResourceAD();
    EXPECT_EQ(game.ads.requests.size(), 1u) << "the stack was exchanged plainly";
    exchanger().ChangeResource();
    exchanger().ChangeResourceAD();
    EXPECT_EQ(hero().CurrentMoney(), 3) << "an empty stack pays nothing";
    EXPECT_EQ(game.ads.requests.size(), 1u);
}

// The payment is the 3 coins counted for 25 units at opening. The 55 units held at the exchange
// would have made 6.
TEST_F(Exchanger, CoinsAreCountedWhenTheWindowOpens) {
    Open(25);
    GiveResource(30);  // credited while the window stays open
    exchanger().ChangeResource();
    EXPECT_EQ(hero().CurrentMoney(), 3);
    EXPECT_EQ(hero().CurrentResource(), 0) << "but all of it is taken";
}

// The two tutorial keys have to be saved before loading, because the x7 multiple and the finger
// are already in place right after it.
class ExchangeTutorial : public BuildingsTestScene {
protected:
    void SetUp() override {
        MarkWindowsSeen();
        save.store().SetInt("MainBuildActivate", 0);
        save.store().SetInt("TutorialFinger", 1);
        Load();
    }
};

// 25 units make 3 coins, and 3 x 7 = 21 is paid inside the call, with no request sent to the
// advert service. The same call closes the window, moves both tutorial keys on and raises the
// forge's finger.
TEST_F(ExchangeTutorial, TheFirstWatchedExchangePaysSevenTimesWithoutAnAdvertAndHandsOn) {
    EXPECT_EQ(exchanger().Multiplier(), 7);
    EXPECT_TRUE(Shown("Canvas/Exchanger/Finger"));
    GiveResource(25);
    exchanger().ChangeExchangerWindow(true);
    EXPECT_EQ(Text("Canvas/Exchanger/Advert"), "21");
    exchanger().ChangeResourceAD();
    EXPECT_TRUE(game.ads.requests.empty());
    EXPECT_EQ(hero().CurrentMoney(), 21);
    EXPECT_EQ(exchanger().Multiplier(), 3) << "after the tutorial's 7 the multiple is 3 again";
    EXPECT_FALSE(Shown("Canvas/Exchanger"));
    EXPECT_FALSE(Shown("Canvas/Exchanger/Finger"));
    EXPECT_EQ(save.store().GetInt("TutorialFinger"), 2);
    EXPECT_EQ(save.store().GetInt("TutorialFingerLeveling"), 1);
    EXPECT_TRUE(Shown("Canvas/Forge/Finger"));
    EXPECT_EQ(Events("tutorial"), std::vector<std::string>{"exchange_resource_x7"});
    EXPECT_EQ(Tracked(), game.scene().Find("Forge")) << "the guidance moves to the forge";
}

// The plain exchange pays 3 coins, without the tutorial's x7, but moves the saved steps on just as
// the advert button does, so the player cannot get stuck at the exchanger.
TEST_F(ExchangeTutorial, APlainFirstExchangeEndsTheStepToo) {
    GiveResource(25);
    exchanger().ChangeExchangerWindow(true);
    exchanger().ChangeResource();
    EXPECT_EQ(hero().CurrentMoney(), 3);
    EXPECT_EQ(save.store().GetInt("TutorialFinger"), 2);
    EXPECT_EQ(save.store().GetInt("TutorialFingerLeveling"), 1);
}

}  // namespace
}  // namespace stackfort
