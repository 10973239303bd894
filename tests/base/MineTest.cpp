/*
 * Drives one mine through simulated time and checks how it produces, stacks, hands over and
 * recovers after a fall. A test loads a scene with chosen settings, steps frames and compares two
 * counters: CurrentResourceTemp, which counts items as they are released, and CurrentResource,
 * which counts them once they have landed. Their difference is what is still travelling. Hero,
 * mine and save store share one scene, so saved values that matter at start must be written before
 * Load.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/BuildController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "tests/base/BuildingsTestScene.h"

namespace stackfort {
namespace {

using buildings_test::kAway;
using buildings_test::kInMineZone;

class Mine : public BuildingsTestScene {
protected:
    // Checks the condition before each frame, so one that already holds costs no time. The limit
    // is turned into frames at 60 a second: 20 s allows 1200. The check after the loop catches a
    // condition that the last frame made true.
    bool StepUntil(const std::function<bool()>& condition, float limitSeconds) {
        for (int i = 0; i < static_cast<int>(limitSeconds * 60.0f); ++i) {
            if (condition()) return true;
            game.Frames(1);
        }
        return condition();
    }
    // Returns landed and travelling items alike, in child order, since a released item is already
    // a child of the stack. The pointers do not own the items and dangle once a collection
    // destroys them.
    std::vector<GameObject*> StackChildren() {
        std::vector<GameObject*> items;
        for (Transform* child : game.Object("Mine/Stack").transform().children())
            items.push_back(&child->gameObject());
        return items;
    }
};

TEST_F(Mine, ATenAMinuteMineWaits28SecondsPerBatchThenReleasesFiveItemsAFifthOfASecondApart) {
    Load({.perMinute = 10, .capacity = 50});
    // The delay is the length of one batch of five items: 60 / 10 * 5 = 30 s.
    EXPECT_FLOAT_EQ(mine().DelayMining(), 30.0f);
    // Production starts 0.5 s after the first frame; each batch waits 28 s, then releases its
    // five items 0.4 s apart: at 28.5, 28.9, 29.3, 29.7 and 30.1 s, the next batch at 58.5 s.
    const std::vector<std::pair<float, int>> made{{28.3f, 0}, {28.7f, 1}, {29.1f, 2}, {30.0f, 4},
                                                  {30.3f, 5}, {58.3f, 5}, {58.7f, 6}};
    float now = 0.0f;
    // The times are absolute, so each pass advances only by the difference to the one before. They
    // fall between two releases, 0.1 to 0.2 s away from the nearest, so frame rounding cannot
    // change a count.
    for (const auto& [at, count] : made) {
        Seconds(at - now);
        now = at;
        EXPECT_EQ(mine().CurrentResourceTemp(), count) << "at " << at << " s";
    }
}

TEST_F(Mine, AFullStackShowsFullAndStopsProductionUntilTheHeroCollectsIt) {
    Load({.capacity = 12});
    ASSERT_TRUE(StepUntil([&] { return mine().CurrentResource() == 12; }, 20.0f));
    Seconds(MineController::kItemInterval);
    EXPECT_EQ(Text("Canvas/MineStackLabel"), "Full");
    EXPECT_FALSE(mine().IsStartMining());
    Seconds(10.0f);
    EXPECT_EQ(mine().CurrentResourceTemp(), 12) << "nothing is made beyond the capacity";

    // Ref reports a destroyed object as empty, which a raw pointer could not do, so the collected
    // items can still be asked about after they are gone.
    std::vector<Ref<GameObject>> stacked;
    for (GameObject* item : StackChildren())
        stacked.emplace_back(item);
    mine().GiveResource(hero());
    EXPECT_EQ(hero().CurrentResource(), 12);
    EXPECT_EQ(mine().CurrentResource(), 0);
    EXPECT_EQ(Text("Canvas/MineStackLabel"), "0/12");
    game.Frames(1);
    for (const Ref<GameObject>& item : stacked)
        EXPECT_FALSE(item) << "a collected item is gone";
    Seconds(0.5f);
    EXPECT_GT(mine().CurrentResourceTemp(), 0) << "the collection restarts the mine";
}

TEST_F(Mine, ItemsStillOnTheirWayAreNotCollectedAndLandInTheFirstSlotsOfTheEmptiedStack) {
    // The long path keeps several items in the air at once.
    Load({.capacity = 50, .pathLength = 6.0f});
    ASSERT_TRUE(StepUntil(
        [&] {
            // One landed item gives the collection something to take, and two in flight are enough
            // to check the first two slots.
            return mine().CurrentResource() >= 1 &&
                   mine().CurrentResourceTemp() - mine().CurrentResource() >= 2;
        },
        20.0f));
    const int stacked = mine().CurrentResource();
    mine().GiveResource(hero());
    EXPECT_EQ(hero().CurrentResource(), stacked);
    game.Frames(1);
    // Taken a frame after the collection, when the collected items are gone and the list starts
    // with those in flight.
    const std::vector<GameObject*> travelling = StackChildren();
    ASSERT_GE(travelling.size(), 2u);
    ASSERT_TRUE(StepUntil([&] { return mine().CurrentResource() >= 2; }, 10.0f));
    Seconds(2.0f);  // settling into the slots
    const glm::vec3 first = travelling[0]->transform().localPosition();
    const glm::vec3 second = travelling[1]->transform().localPosition();
    EXPECT_NEAR(first.x, 0.3f, 0.02f);
    EXPECT_NEAR(second.x, 0.6f, 0.02f);
    EXPECT_NEAR(first.y, 0.0f, 0.02f);
    EXPECT_NEAR(second.z, 0.0f, 0.02f);
}

// An item's number in the stack and the local position it should get.
struct SlotCase {
    int item;  // counting from 1
    glm::vec3 slot;
};

class StackSlots : public Mine, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(StackSlots, RowsHoldTenItemsAndLayersSixRows) {
    Load({.perMinute = 10});  // no item arrives during the test
    // The position starts at the first slot and a call moves it on by one, so item 11 needs ten
    // calls.
    for (int i = 1; i < GetParam().item; ++i)
        mine().ChangePositionResource();
    const glm::vec3 slot = mine().GetCurrentPostion();
    EXPECT_NEAR(slot.x, GetParam().slot.x, 1e-4f);
    EXPECT_NEAR(slot.y, GetParam().slot.y, 1e-4f);
    EXPECT_NEAR(slot.z, GetParam().slot.z, 1e-4f);
}

// The cases sit on both sides of each wrap: 10 to 11 ends a row and steps z by 0.3, 60 to 61 ends
// a layer and raises y by 0.19. Item 121 opens the third layer at 2 * 0.19 = 0.38.
INSTANTIATE_TEST_SUITE_P(Items, StackSlots,
                         ::testing::Values(SlotCase{1, {0.3f, 0, 0}}, SlotCase{10, {3.0f, 0, 0}},
                                           SlotCase{11, {0.3f, 0, 0.3f}},
                                           SlotCase{60, {3.0f, 0, 1.5f}},
                                           SlotCase{61, {0.3f, 0.19f, 0}},
                                           SlotCase{121, {0.3f, 0.38f, 0}}));

TEST_F(Mine, TheHeroInTheZoneTakesTheStackEveryThreeSecondsAndAtOnceWhenItComesBack) {
    Load({.capacity = 100});
    Seconds(3.0f);
    const int first = mine().CurrentResource();
    ASSERT_GT(first, 0);
    PlaceHero(kInMineZone);
    game.Frames(3);
    EXPECT_EQ(hero().CurrentResource(), first);

    // Together with the three frames above this stays just under 3 s; the next 0.4 s crosses it.
    Seconds(2.8f);
    EXPECT_GT(mine().CurrentResource(), 0);
    EXPECT_EQ(hero().CurrentResource(), first) << "no second collection within 3 s";
    Seconds(0.4f);
    EXPECT_GT(hero().CurrentResource(), first);
    EXPECT_EQ(mine().CurrentResource(), 0);

    // Long enough for new items to land, yet well short of the next periodic collection, so what
    // the hero gains on return must come from entering again.
    Seconds(1.5f);
    const int carried = hero().CurrentResource();
    ASSERT_GT(mine().CurrentResource(), 0);
    PlaceHero(kAway);
    game.Frames(3);
    PlaceHero(kInMineZone);
    game.Frames(3);
    EXPECT_GT(hero().CurrentResource(), carried) << "coming back collects without the wait";
}

// Carrying resource, the hero is led to the exchanger from inside the collection, which cancels
// the hero's routines, the collection's wait among them.
TEST_F(Mine, AFirstCollectionThatMovesTheGuidanceDoesNotStopTheCollectingOfAHeroThatStays) {
    // The saved state puts the hero at the step where the first collection moves the guidance on;
    // the key drops to 0 when that happens.
    save.store().SetInt("MainBuildActivate", 1);
    save.store().SetInt("Resources", 5);
    Load({.capacity = 100});
    Seconds(2.0f);
    PlaceHero(kInMineZone);
    game.Frames(3);
    const int first = hero().CurrentResource();
    ASSERT_GT(first, 5);
    ASSERT_EQ(Tracked(), game.scene().Find("Exchanger"));
    EXPECT_EQ(save.store().GetInt("MainBuildActivate"), 0);
    EXPECT_EQ(save.store().GetInt("TutorialFinger"), 1) << "the exchange tutorial starts";
    Seconds(3.3f);
    EXPECT_GT(hero().CurrentResource(), first);
}

struct SideCase {
    const char* name;
    bool enemy;
};

class MineSide : public Mine, public ::testing::WithParamInterface<SideCase> {};

TEST_P(MineSide, OnlyAPlayerMineUnlocksTheHerosRespawnRuleAndProduces) {
    Load({.enemyMine = GetParam().enemy});
    EXPECT_EQ(hero().IsUnlockMine(), !GetParam().enemy);
    Seconds(3.0f);
    EXPECT_EQ(mine().CurrentResourceTemp() > 0, !GetParam().enemy);
    // Asks whether the key exists, not what it holds: an enemy mine must leave the player's save
    // untouched.
    EXPECT_EQ(save.store().HasKey("Capacity"), !GetParam().enemy);
}

INSTANTIATE_TEST_SUITE_P(Sides, MineSide,
                         ::testing::Values(SideCase{"Player", false}, SideCase{"Enemy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mine, AMineRebuiltAfterItsFallProducesAgainAndForgetsWhatWasOnItsWay) {
    Load({.capacity = 50, .pathLength = 6.0f});
    ASSERT_TRUE(StepUntil(
        [&] { return mine().CurrentResourceTemp() - mine().CurrentResource() >= 2; }, 20.0f));
    // Brings the mine down while at least two items are in flight.
    mine().GetDamage(1000);
    ASSERT_FALSE(Shown("Mine"));
    BuildController& site = game.Get<BuildController>("MineSite");
    while (site.RemainderResource() > 0)
        site.GetResource();
    Seconds(BuildController::kCompletionDelay + 0.1f);
    ASSERT_TRUE(Shown("Mine"));
    // Made and landed counts must agree again, or the lost items would go on counting as made
    // though they can never land.
    EXPECT_EQ(mine().CurrentResourceTemp(), mine().CurrentResource());
    const int stacked = mine().CurrentResource();
    Seconds(3.0f);
    EXPECT_GT(mine().CurrentResource(), stacked);
}

}  // namespace
}  // namespace stackfort
