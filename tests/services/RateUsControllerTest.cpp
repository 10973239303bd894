/*
 * Follows the rating prompt from opening to answer. ShowWindowRateUs stops time and swaps the
 * cameras for the prompt, and Cancel or RateUs undoes that, sends a rate_us event and saves a
 * number under "RateUs". That number also picks the event's label, so the order of answers within
 * a test matters.
 */
#include <gtest/gtest.h>

#include "services/RateUsController.h"
#include "tests/services/ServiceTestScene.h"

namespace stackfort {
namespace {

class RateUs : public ::testing::Test {
protected:
    RateUs() : game(save.get()) {
        game.Load(Json::array({Obj("Camera"), Obj("Prompt", Json::array(), Json::array(), false),
                               Obj("Rate", {{{"type", "RateUsController"},
                                             {"rateUsGameObject", "Prompt"},
                                             {"cameras", {"Camera"}},
                                             {"packageIdentifier", "org.example.game"}}})}));
        game.Frames(1);
    }
    RateUsController& rate() { return game.Get<RateUsController>("Rate"); }
    // Needs at least one event sent, as back() on an empty vector is undefined. Returns the label
    // and the rating, which is 0 for Cancel and 5 for RateUs.
    std::pair<std::string, int> LastEvent() {
        const auto& event = game.analytics.events.back();
        EXPECT_EQ(event.name, "rate_us");
        return {std::get<std::string>(event.parameters.at(0).second),
                std::get<int>(event.parameters.at(1).second)};
    }

    TempSave save;
    ServiceTestScene game;
};

TEST_F(RateUs, APromptFreezesTheGameAndHidesTheCameras) {
    EXPECT_EQ(save.store().GetInt("RateUs"), 0);
    // Tells a 0 written at the start from a key that is missing.
    EXPECT_TRUE(save.store().HasKey("RateUs"));
    rate().ShowWindowRateUs();
    EXPECT_EQ(game.scene().time().timeScale, 0.0f);
    EXPECT_FALSE(game.Shown("Camera"));
    EXPECT_TRUE(game.Shown("Prompt"));
}

TEST_F(RateUs, TheFirstAnswerIsAfterLevelFourAndLaterOnesAfterDaysThree) {
    rate().ShowWindowRateUs();
    rate().Cancel();
    EXPECT_EQ(LastEvent(), (std::pair<std::string, int>{"after_level_4", 0}));
    EXPECT_EQ(save.store().GetInt("RateUs"), 1);
    EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    EXPECT_TRUE(game.Shown("Camera"));
    EXPECT_FALSE(game.Shown("Prompt"));
    EXPECT_TRUE(game.urls.opened.empty());

    // The save now holds 1, so this second answer is labelled "after_days_3" where the first was
    // "after_level_4".
    rate().ShowWindowRateUs();
    rate().RateUs();
    EXPECT_EQ(LastEvent(), (std::pair<std::string, int>{"after_days_3", 5}));
    EXPECT_EQ(save.store().GetInt("RateUs"), 2);
    EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    EXPECT_TRUE(game.Shown("Camera"));
    // The link ends in the packageIdentifier set in the fixture's scene. It is the only one
    // opened, since Cancel opened none.
    EXPECT_EQ(game.urls.opened, std::vector<std::string>{"market://details?id=org.example.game"});
}

TEST_F(RateUs, AFirstAnswerByTheRateButtonIsAfterLevelFour) {
    rate().RateUs();
    EXPECT_EQ(LastEvent(), (std::pair<std::string, int>{"after_level_4", 5}));
    // A rating saves 2 outright, even when no Cancel has saved 1 before it.
    EXPECT_EQ(save.store().GetInt("RateUs"), 2);
}

}  // namespace
}  // namespace stackfort
