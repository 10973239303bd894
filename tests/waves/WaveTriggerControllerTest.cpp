// The damage zone on the army's small battlefield, raised by a countdown as the wave controller
// raises it: the units of both sides standing in it are hurt once, the rest are not.

#include <gtest/gtest.h>

#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

constexpr int kDamage = 30;
// Has to match the health the dummies start with; the assertion before the wave checks that for
// the enemy.
constexpr int kHealth = 1000;  // of the dummies

// The box is 10 by 4 by 10 with its centre raised by 2, so at x 30 it spans x 25 to 35, y 0 to 4
// and z -5 to 5.
ArmyTestLayout ZoneLayout() {
    ArmyTestLayout layout;
    layout.extraObjects.push_back(
        army_test::At(army_test::Obj("DamageZone", false,
                                     {{{"type", "BoxCollider"},
                                       {"isTrigger", true},
                                       {"size", {10, 4, 10}},
                                       {"center", {0, 2, 0}}},
                                      {{"type", "WaveTriggerController"}, {"damage", kDamage}}}),
                      {30, 0, 0}));
    layout.waves = {{"waveTrigger", "DamageZone"}};
    return layout;
}

TEST(WaveTrigger, ACountdownHurtsTheUnitsOfBothSidesInTheZoneOnce) {
    TempSave save;
    ArmyTestScene game(save.get(), ZoneLayout());
    game.Frames(1);
    // The first two stand inside those spans, one from each side; the third shares the zone's x
    // but at z 12 is 7 past its edge.
    BotController& enemy = game.Place("Dummy", {28, 0, 0});
    BotController& player = game.Place("PlayerDummy", {32, 0, 2});
    BotController& outside = game.Place("Dummy", {30, 0, 12});
    game.Frames(30);
    ASSERT_EQ(enemy.Health(), kHealth);

    game.waves().StartTimerWave(false, 0.0f);
    EXPECT_TRUE(game.Shown("DamageZone"));
    game.Frames(3);
    EXPECT_FALSE(game.Shown("DamageZone")) << "down after the countdown's first frame";
    EXPECT_EQ(enemy.Health(), kHealth - kDamage);
    EXPECT_EQ(player.Health(), kHealth - kDamage);
    EXPECT_EQ(outside.Health(), kHealth);
    // A second hit in these further frames would leave 940 instead of 970.
    game.Frames(120);
    EXPECT_EQ(enemy.Health(), kHealth - kDamage) << "once per raising";
}

TEST(WaveTrigger, ANegativeDamageDoesNotLoad) {
    TempSave save;
    ArmyTestLayout layout = ZoneLayout();
    // Index 1 is the controller because ZoneLayout lists the collider first; reordering the
    // components there would put the damage on the wrong one.
    layout.extraObjects[0]["components"][1]["damage"] = -5;
    ArmyTestScene game(save.get(), ArmyTestFile(layout), false);
    EXPECT_FALSE(game.loaded());
    // Asserted, not expected, so that an empty list ends the test before its first element is
    // read.
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_EQ(
        game.errors()[0],
        "army_test.json: DamageZone: WaveTriggerController.damage: must be at least 0, not -5");
}

}  // namespace
}  // namespace stackfort
