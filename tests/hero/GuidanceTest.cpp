#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "tests/base/BuildingsTestScene.h"

namespace stackfort {
namespace {

using buildings_test::kInMineZone;

// The tutorial chain's guidance: the mine's stack, then the exchanger while resource is carried,
// then the hero-upgrade building. With no node on the map, a search for one ends on the mine's
// stack.
class TutorialGuidance : public BuildingsTestScene {
protected:
    // Past the chain's first step, which the town hall's first start begins.
    void SetUp() override { save.store().SetInt("MainBuildActivate", 0); }
    GameObject* Object(const char* path) { return game.scene().Find(path); }
    const std::string& Icon() { return game.Get<OffscreenMarker>("Marker").Icon(); }
};

TEST_F(TutorialGuidance, DuringTheExchangeStepCarriedResourceLeadsToTheExchanger) {
    save.store().SetInt("TutorialFinger", 1);
    save.store().SetInt("Resources", 4);
    Load();
    EXPECT_EQ(Tracked(), Object("Exchanger"));
    EXPECT_EQ(Icon(), "coin") << "the exchange icon";
}

TEST_F(TutorialGuidance, AnEmptyHandedHeroIsLedToANodeUntilItsNewCountIsSaved) {
    save.store().SetInt("TutorialFinger", 1);
    Load();
    EXPECT_EQ(Icon(), "resource");
    EXPECT_NE(Tracked(), Object("Exchanger"));
    GiveResource(3);  // the guidance is decided before the new count is saved
    EXPECT_NE(Tracked(), Object("Exchanger"));
    hero().ChangeMark();
    EXPECT_EQ(Tracked(), Object("Exchanger"));
}

TEST_F(TutorialGuidance, DuringTheUpgradeStepTheGuidanceLeadsToTheHeroUpgradeBuilding) {
    save.store().SetInt("TutorialFinger", 2);
    save.store().SetInt("TutorialFingerLeveling", 1);
    Load();
    EXPECT_EQ(Tracked(), Object("Forge"));
    EXPECT_EQ(Icon(), "hammer");
}

TEST_F(TutorialGuidance, TheFirstCollectionAtTheMineStartsTheExchangeStepAndStillCollects) {
    save.store().SetInt("MainBuildActivate", 1);
    Load();
    EXPECT_EQ(Tracked(), Object("Mine/Stack"));
    EXPECT_EQ(Icon(), "resource");
    Seconds(2.0f);
    const int stacked = mine().CurrentResource();
    ASSERT_GT(stacked, 0);
    PlaceHero(kInMineZone);
    game.Frames(2);
    EXPECT_GE(hero().CurrentResource(), stacked);
    EXPECT_EQ(save.store().GetInt("MainBuildActivate"), 0);
    EXPECT_EQ(save.store().GetInt("TutorialFinger"), 1);
    EXPECT_TRUE(hero().IsStartTutorialFinger());
    hero().ChangeMark();
    EXPECT_EQ(Tracked(), Object("Exchanger"));
}

}  // namespace
}  // namespace stackfort
