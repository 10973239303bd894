// The road of one unit of resource, end to end: a node breaks, its pieces fly into the hero,
// the stack grows, the hero hands one unit every 0.1 s to a site, the site completes 2 s after
// its last unit and the build order and guidance move on.

#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "tests/base/BaseTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(ResourceRoad, OneNodeBecomesABuildingAndTheGuidanceMovesOn) {
    TempSave save;
    BaseTestLayout layout;
    layout.piecesPerNode = 4;
    layout.fakePieces = 1;
    layout.countPerPiece = 2;  // three real pieces: 6 units
    layout.siteNeeded = 3;
    layout.siteBNeeded = 3;
    BaseTestScene game(save.get(), layout);
    ASSERT_TRUE(game.loaded());
    game.Frames(2);
    GameObject& rock = game.Object("Field/Node0/Rock");
    EXPECT_EQ(game.Tracked(), &rock) << "carrying less than the site needs leads to a node";
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), "0/3");

    // Break: the rock hides, its pieces show and fly in; the fake one credits nothing.
    game.PlaceHeroAtNode(0);
    ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(0); }, 0.5f));
    EXPECT_TRUE(game.Shown("Field/Node0/Drops"));
    ASSERT_TRUE(game.StepUntil([&] { return game.hero().CurrentResource() == 6; }, 5.0f));
    game.Seconds(2.0f);
    EXPECT_EQ(game.hero().CurrentResource(), 6);
    for (int i = 0; i < layout.piecesPerNode; ++i)
        EXPECT_EQ(game.Find("Field/Node0/Drops/Piece" + std::to_string(i)), nullptr);
    EXPECT_EQ(game.Text("Canvas/Resources"), "6");
    EXPECT_EQ(save.store().GetInt("Resources"), 6);

    const auto& stack = game.hero().ResourceControllers();
    ASSERT_EQ(stack.size(), 6u);
    const Transform& inventory = game.Object("Hero/Inventory").transform();
    ExpectNear(stack[0]->transform().localPosition(), {0.16f, 0.0f, 0.0f}, "first item");
    ExpectNear(stack[1]->transform().localPosition(), {0.32f, 0.0f, 0.0f}, "second item");
    ExpectNear(stack[2]->transform().localPosition(), {0.16f, 0.19f, 0.0f}, "third item");
    EXPECT_EQ(stack[5]->transform().parent(), &inventory);

    // Hand-over: one unit about every 0.1 s until the site is full; the rest stays carried.
    BuildController& site = game.site();
    game.PlaceHero(game.Object("SiteA").transform().position());
    std::vector<double> deliveries;
    int seen = 0;
    ASSERT_TRUE(game.StepUntil(
        [&] {
            while (seen < site.CurrentResource()) {
                ++seen;
                deliveries.push_back(game.Time());
            }
            return seen == 3;
        },
        2.0f));
    for (size_t i = 1; i < deliveries.size(); ++i) {
        const double gap = deliveries[i] - deliveries[i - 1];
        EXPECT_GE(gap, 0.099) << "unit " << i + 1;
        EXPECT_LE(gap, 0.1 + 0.02 + BaseTestScene::kFrame + 1e-6) << "unit " << i + 1;
    }
    EXPECT_EQ(game.Text("Canvas/SiteALabel"), "3/3");
    EXPECT_EQ(save.store().GetInt("currentResourceSiteA"), 3);
    EXPECT_EQ(game.hero().CurrentResource(), 3);
    EXPECT_EQ(game.hero().ResourceControllers().size(), 3u);
    EXPECT_TRUE(game.part(2, 1).IsFlying()) << "the third unit moves the third group";

    // Completion 2 s after the last unit, while the handed items are still in the air.
    const double last = deliveries.back();
    ASSERT_TRUE(game.StepUntil([&] { return game.Time() >= last + 1.95; }, 3.0f));
    EXPECT_TRUE(game.Shown("SiteA"));
    EXPECT_FALSE(game.Shown("BuildingA"));
    game.Seconds(0.1f);
    EXPECT_FALSE(game.Shown("SiteA"));
    EXPECT_TRUE(game.Shown("BuildingA"));
    EXPECT_TRUE(game.Shown("SiteB"));
    size_t flying = 0;
    for (const auto& object : game.scene().objects())
        flying += object->name() == "Item" && object->transform().parent() == nullptr;
    EXPECT_EQ(flying, 3u) << "the last items land after their site is built";
    EXPECT_LT(glm::length(game.part(0, 0).transform().localPosition()), 0.05f);

    EXPECT_EQ(save.store().GetInt("SiteA"), 1);
    EXPECT_EQ(game.hero().CurrentBuild(), 1);
    EXPECT_EQ(save.store().GetInt("CurrentBuild"), 1);
    EXPECT_EQ(game.Tracked(), &game.Object("SiteB")) << "3 carried cover SiteB's need of 3";

    // The new-building window stops the hero until it is closed.
    auto& movement = *game.Object("Hero").GetComponent<MovementPlayer>();
    EXPECT_TRUE(game.Shown("WindowA"));
    EXPECT_FALSE(game.Shown("Canvas"));
    EXPECT_FALSE(game.Shown("Marker"));
    EXPECT_FALSE(movement.IsCanMove());
    game.Object("BuildingA").GetComponent<CompleteBuildingController>()->CloseTutorialWindow();
    EXPECT_FALSE(game.Shown("WindowA"));
    EXPECT_TRUE(movement.IsCanMove());
    EXPECT_EQ(save.store().GetInt("FirstOpenBuildingA"), 1);
    EXPECT_TRUE(game.Shown("Canvas")) << "the counters come back with the window's close";
    EXPECT_TRUE(game.Shown("Marker")) << "and so does the guidance";

    game.Seconds(10.0f);
    flying = 0;
    for (const auto& object : game.scene().objects())
        flying += object->name() == "Item" && object->transform().parent() == nullptr;
    EXPECT_EQ(flying, 0u) << "items vanish on arrival";
}

TEST(ResourceRoad, LeavingTheSiteDuringTheWaitStillHandsThatUnitOver) {
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(1);
    game.hero().GetResource(3);
    game.PlaceHero(game.Object("SiteA").transform().position());
    // Enter, then the first stay starts the hand-over.
    game.Frames(4);
    ASSERT_EQ(game.site().CurrentResource(), 0);
    game.PlaceHero({0, 0, 30});
    game.Seconds(0.2f);
    EXPECT_EQ(game.site().CurrentResource(), 1);
    game.Seconds(1.0f);
    EXPECT_EQ(game.site().CurrentResource(), 1);
    EXPECT_EQ(game.hero().CurrentResource(), 2);
}

TEST(ResourceRoad, AFullSiteTakesNothingEvenWhileTouched) {
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(1);
    game.site().SetRemainderResource(0);
    game.hero().GetResource(2);
    game.PlaceHero(game.Object("SiteA").transform().position());
    game.Seconds(1.0f);
    EXPECT_EQ(game.site().CurrentResource(), 0);
    EXPECT_EQ(game.hero().CurrentResource(), 2);
}

}  // namespace
}  // namespace stackfort
