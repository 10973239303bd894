/*
 * Checks when the consent window asks and what an answer changes. Start loads the scene and runs
 * one frame, and can be repeated on the same save to imitate a later launch. The window and the
 * offscreen marker take turns: the marker appears only once consent is given.
 */
#include <gtest/gtest.h>

#include <optional>

#include "services/ConsentController.h"
#include "tests/services/ServiceTestScene.h"

namespace stackfort {
namespace {

class Consent : public ::testing::Test {
protected:
    // Not part of the constructor, so that a test can write to the save before the controller
    // reads it.
    void Start() {
        game.Load(Json::array({Obj("Window", Json::array(), Json::array(), false),
                               Obj("Marker", {{{"type", "OffscreenMarker"}}}),
                               Obj("Services", {{{"type", "ConsentController"},
                                                 {"consentWindow", "Window"},
                                                 {"_offscreenMarker", "Marker"}}})}));
        game.Frames(1);
    }
    ConsentController& consent() { return game.Get<ConsentController>("Services"); }

    TempSave save;
    ServiceTestScene game{save.get()};
};

TEST_F(Consent, TheFirstStartAsksAndAcceptingIsSavedSoNoLaterStartAsksAgain) {
    Start();
    EXPECT_TRUE(game.Shown("Window"));
    EXPECT_FALSE(game.Shown("Marker")) << "the guidance waits for the answer";
    EXPECT_FALSE(save.store().HasKey("PrivacyPolicy")) << "showing it saves nothing";

    consent().Accept();
    EXPECT_FALSE(game.Shown("Window"));
    EXPECT_TRUE(game.Shown("Marker"));
    EXPECT_EQ(save.store().GetInt("PrivacyPolicy"), 1);

    Start();
    EXPECT_FALSE(game.Shown("Window"));
    EXPECT_TRUE(game.Shown("Marker"));
}

TEST_F(Consent, OnlyAnAcceptanceSavedBeforeKeepsItShut) {
    struct Case {
        std::optional<int> saved;
        bool asks;
    };
    // The save is shared by all four cases, so the one without a key has to come first. The value
    // 2 still asks, which means just 1 counts as accepted.
    for (const Case c : {Case{std::nullopt, true}, Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.saved.value_or(-1));
        if (c.saved) save.store().SetInt("PrivacyPolicy", *c.saved);
        Start();
        EXPECT_EQ(game.Shown("Window"), c.asks);
    }
}

}  // namespace
}  // namespace stackfort
