/*
 * Drives one completed player building through its life with a prepared save: damage, fall,
 * rebuilding from its site, health upgrades and the opening of its window. The fixture fills the
 * save before the scene loads, because the scene takes the site's built state from it. The tests
 * then call the building directly and compare three views of the same health: the component, the
 * canvas label and slider, and the saved maximum. The parameterised part feeds stick positions
 * frame by frame to see when the hero turns for an open window.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/vec2.hpp>

#include "tests/base/BaseTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using base_test::Obj;

// SiteA already built, so BuildingA stands from the first frame.
class CompleteBuilding : public ::testing::Test {
protected:
    // Both keys must be in the store before the scene is constructed. Three units match the site's
    // full count, the 3 in its "0/3" label, so the saved state and the saved resources agree.
    CompleteBuilding() {
        save.store().SetInt("SiteA", BuildController::kBuilt);
        save.store().SetInt("currentResourceSiteA", 3);
        game = std::make_unique<BaseTestScene>(save.get());
        game->Frames(1);
    }
    CompleteBuildingController& building() {
        return *game->Object("BuildingA").GetComponent<CompleteBuildingController>();
    }
    MovementPlayer& movement() { return *game->Object("Hero").GetComponent<MovementPlayer>(); }
    float BarValue() {
        return game->Object("Canvas/BuildingAHealthBar").GetComponent<UiSlider>()->value();
    }
    float BarMaximum() {
        return game->Object("Canvas/BuildingAHealthBar").GetComponent<UiSlider>()->maxValue();
    }

    // Declared before the scene that is handed it, so it outlives the scene: members are destroyed
    // in reverse order.
    TempSave save;
    std::unique_ptr<BaseTestScene> game;
};

// The numbers run 50 + 30 = 80, then 80 - 79 = 1, and the next hit of 5 stops at 0 instead of
// showing -4. The fall empties the site but leaves the saved maximum alone, so the rebuilt
// building starts at 80 and not at the scene's 50.
TEST_F(CompleteBuilding, AFallenPlayerBuildingIsASiteAgainAndComesBackAtItsSavedMaximum) {
    ASSERT_TRUE(game->Shown("BuildingA"));
    EXPECT_EQ(save.store().GetInt("HealthBuildingA"), 50) << "the scene's default is saved";
    building().IncreaseHealth(30);
    EXPECT_EQ(save.store().GetInt("HealthBuildingA"), 80);

    building().GetDamage(79);
    EXPECT_EQ(game->Text("Canvas/BuildingAHealth"), "1");
    building().GetDamage(5);
    EXPECT_FALSE(game->Shown("BuildingA"));
    EXPECT_TRUE(building().IsDestroy());
    EXPECT_EQ(game->Text("Canvas/BuildingAHealth"), "0");
    EXPECT_EQ(BarValue(), 0.0f);
    EXPECT_TRUE(game->Shown("SiteA"));
    EXPECT_EQ(save.store().GetInt("SiteA"), BuildController::kDestroyed);
    EXPECT_EQ(save.store().GetInt("currentResourceSiteA"), 0);
    EXPECT_EQ(game->Text("Canvas/SiteALabel"), "0/3");
    EXPECT_EQ(game->hero().CurrentMoney(), 0) << "only enemy buildings pay";

    // A late hit on the ruin does not tear the site down again.
    game->site().GetResource();
    // The site already holds one unit here. If a hit on a fallen building ran the fall again, the
    // count would return to 0 and the two units below would not complete the site.
    building().GetDamage(5);
    EXPECT_EQ(save.store().GetInt("currentResourceSiteA"), 1);

    game->site().GetResource();
    game->site().GetResource();
    game->Seconds(BuildController::kCompletionDelay + 0.1f);
    ASSERT_TRUE(game->Shown("BuildingA"));
    EXPECT_FALSE(building().IsDestroy());
    EXPECT_EQ(building().HealthPoints(), 80);
    EXPECT_EQ(BarMaximum(), 80.0f);
    EXPECT_EQ(game->Text("Canvas/BuildingAHealth"), "80");
}

// A raise fills the building to its new maximum: 50 - 40 leaves 10, and raising by 5 gives 55 of
// 55, not 15 of 55. A wave's 120 changes the maximum in play only, so the save keeps 55. After 100
// damage, the reset goes back to the wave's 120, not to the saved value.
TEST_F(CompleteBuilding, RaisingHealthHealsFullyAndAWaveSetsHealthWithoutSaving) {
    building().GetDamage(40);
    building().IncreaseHealth(5);
    EXPECT_EQ(building().HealthPoints(), 55);
    EXPECT_EQ(BarValue(), 55.0f);
    EXPECT_EQ(BarMaximum(), 55.0f);

    building().ChangeHealthBuildingsBot(120);
    EXPECT_EQ(building().HealthPoints(), 120);
    EXPECT_EQ(BarMaximum(), 120.0f);
    EXPECT_EQ(save.store().GetInt("HealthBuildingA"), 55);

    building().GetDamage(100);
    building().ResetHealth();
    EXPECT_EQ(game->Text("Canvas/BuildingAHealth"), "120");
}

TEST_F(CompleteBuilding, TheFirstZoneEntryOpensNothingAndLaterOnesFollowTheWindow) {
    GameObject& window = game->Object("WindowA");
    int opened = 0, closed = 0;
    // The callbacks really switch the window, because the building decides by whether it is
    // showing: a shown window is not opened again and a hidden one is not closed.
    auto open = [&] {
        ++opened;
        window.SetActive(true);
    };
    auto close = [&] {
        ++closed;
        window.SetActive(false);
    };
    const Ref<GameObject> windowRef(&window);

    building().ChangeWindow(true, windowRef, open, close);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(save.store().GetInt("FirstOpenBuildingA"), 0);
    // The value stored is 0, so the key's presence is what proves that the first entry was
    // recorded.
    EXPECT_TRUE(save.store().HasKey("FirstOpenBuildingA"));
    building().ChangeWindow(false, windowRef, open, close);
    EXPECT_EQ(closed, 0) << "nothing is shown to close";

    building().ChangeWindow(true, windowRef, open, close);
    building().ChangeWindow(true, windowRef, open, close);
    EXPECT_EQ(opened, 1) << "an open window is not opened again";
    building().ChangeWindow(false, windowRef, open, close);
    EXPECT_EQ(closed, 1) << "the interstitial's close runs at once";
    EXPECT_FALSE(window.activeSelf());
}

struct PoseCase {
    const char* name;
    std::vector<glm::vec2> sticks;  // the stick during each frame after the window opens
    bool turns;
};

class WindowPose : public CompleteBuilding, public ::testing::WithParamInterface<PoseCase> {};

// The first stick is set before the window opens, so the hero is already moving, or not, at that
// moment. Each further frame then shows one position. The result is read from the rotation's
// handle, not from the hero's facing.
TEST_P(WindowPose, TheHeroTurnsOnlyOnceTheStickIsFullyReleased) {
    const PoseCase& c = GetParam();
    movement().SetMoveVector(c.sticks.front());
    building().ChangeSettingsLevelingWindow(true);
    for (glm::vec2 stick : c.sticks) {
        movement().SetMoveVector(stick);
        game->Frames(1);
    }
    // Every case ends released, so a false result comes from what the stick did earlier and not
    // from its still being held.
    movement().SetMoveVector({0.0f, 0.0f});
    game->Frames(1);
    EXPECT_EQ(static_cast<bool>(movement().StartRotationHandle()), c.turns);
}

// Two axes that reach zero in the same frame start the turn. In DiagonalThenOneAxis the second
// axis is zero a frame before the first, and in StraightAlong one axis is zero from the start; in
// both, the later full release starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Sticks, WindowPose,
    ::testing::Values(PoseCase{"Released", {{0, 0}}, true},
                      PoseCase{"DiagonalThenReleased", {{0.6f, 0.6f}, {0.5f, -0.5f}, {0, 0}}, true},
                      PoseCase{"DiagonalThenOneAxis", {{0.6f, 0.6f}, {0.7f, 0}, {0, 0}}, false},
                      PoseCase{"StraightAlong", {{0, 1}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stackfort
