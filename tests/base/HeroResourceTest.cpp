// The hero's side of resource: the carried stack's layout, breaking at most one node a second,
// the respawn rule and the nearest-node guidance.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <glm/glm.hpp>

#include "tests/base/BaseTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// Runs the hero in a small scene that BaseTestScene builds from a temporary save and a layout of
// nodes and sites. Whatever start-up must see goes into the store or the layout before the scene
// is constructed; later changes go through the hero, the field or the placing of the hero. To
// cause an event, a test puts the hero at a node or site, steps until it happens and often moves
// the hero to kFarAway, 60 units out, to end the contact. Counters, local stack positions,
// standing nodes and the marker's target are then read back.
constexpr glm::vec3 kFarAway{0.0f, 0.0f, 60.0f};

// With i = item - 1, the expected position is x = 0.16 * (i % 2 + 1), y = 0.19 * (i / 2 % 16), z =
// -0.16 * (i / 32), in whole-number division. Item 31 has i = 30, so it is in the first column,
// row 15, at y = 2.85.
struct StackCase {
    int item;  // counting from 1
    glm::vec3 position;
};

class StackLayout : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackLayout, ItemsFillTwoColumnsSixteenRowsHighThenALayerFurtherBack) {
    const StackCase c = GetParam();
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(1);
    // All items are added in one call, so the last one in the list is the item under test.
    game.hero().GetResource(c.item);
    const auto& stack = game.hero().ResourceControllers();
    ASSERT_EQ(stack.size(), static_cast<size_t>(c.item));
    const Transform& item = stack.back()->transform();
    EXPECT_NEAR(item.localPosition().x, c.position.x, 1e-4f);
    EXPECT_NEAR(item.localPosition().y, c.position.y, 1e-4f);
    EXPECT_NEAR(item.localPosition().z, c.position.z, 1e-4f);
    // The absolute value is needed because a quaternion and its negative are the same rotation; a
    // result of 1 means no rotation against the parent.
    EXPECT_NEAR(glm::abs(glm::dot(item.localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);
    EXPECT_EQ(item.parent(), &game.Object("Hero/Inventory").transform());
}

// The cases sit at the edges: 31 and 32 fill the top row of the first layer, 33 and 34 open the
// second, and 65 opens the third.
INSTANTIATE_TEST_SUITE_P(
    Items, StackLayout,
    ::testing::Values(StackCase{1, {0.16f, 0.0f, 0.0f}}, StackCase{2, {0.32f, 0.0f, 0.0f}},
                      StackCase{3, {0.16f, 0.19f, 0.0f}}, StackCase{31, {0.16f, 2.85f, 0.0f}},
                      StackCase{32, {0.32f, 2.85f, 0.0f}}, StackCase{33, {0.16f, 0.0f, -0.16f}},
                      StackCase{34, {0.32f, 0.0f, -0.16f}}, StackCase{65, {0.16f, 0.0f, -0.32f}}));

// No saved count makes start-up build more stack items than the shown maximum; the counter
// keeps the whole count, and a hand-over above the maximum leaves the shown stack as it was.
TEST(HeroStack, AHugeSavedCountShowsAtMostTheMaximumAndKeepsTheFullCount) {
    // 201 is the case just above the maximum: handing over 3 leaves 198, so the shown stack has to
    // shrink. The two larger counts stay above 200 afterwards.
    for (const int saved : {INT_MAX, 1000000, 201}) {
        TempSave save;
        save.store().SetInt("Resources", saved);
        BaseTestLayout layout;
        layout.siteNeeded = 3;
        BaseTestScene game(save.get(), layout);
        game.Frames(1);
        // Held as a reference because the list is read again after the hand-over.
        const auto& stack = game.hero().ResourceControllers();
        ASSERT_EQ(stack.size(), 200u) << saved;
        EXPECT_EQ(game.hero().CurrentResource(), saved);
        EXPECT_EQ(game.Text("Canvas/Resources"), std::to_string(saved));
        const glm::vec3 top = stack.back()->transform().localPosition();

        // Standing on the site hands items over until it has the 3 it needs, which ends the
        // hand-over at a known count.
        game.PlaceHero(game.Object("SiteA").transform().position());
        ASSERT_TRUE(game.StepUntil([&] { return game.site().CurrentResource() == 3; }, 2.0f));
        game.PlaceHero(kFarAway);
        game.Frames(2);
        EXPECT_EQ(game.hero().CurrentResource(), saved - 3);
        EXPECT_EQ(stack.size(), saved - 3 >= 200 ? 200u : static_cast<size_t>(saved - 3));
        // The top item can be compared only while the stack is still full; at 198 the last item is
        // a different one.
        if (saved - 3 >= 200) {
            EXPECT_NEAR(glm::distance(stack.back()->transform().localPosition(), top), 0.0f, 1e-4f);
        }
    }
}

TEST(HeroStack, ANegativeSavedCountIsNothingCarried) {
    TempSave save;
    save.store().SetInt("Resources", -5);
    save.store().SetInt("Money", INT_MIN);
    BaseTestScene game(save.get());
    game.Frames(1);
    EXPECT_EQ(game.hero().CurrentResource(), 0);
    EXPECT_EQ(game.hero().CurrentMoney(), 0);
    EXPECT_TRUE(game.hero().ResourceControllers().empty());
    // The stored value is corrected as well, so the -5 does not come back at the next load.
    EXPECT_EQ(save.store().GetInt("Resources"), 0);
}

// The site is set to need exactly the handed count, so the hand-over stops there.
struct RemovalCase {
    int carried;
    int handed;
};

class StackRemoval : public ::testing::TestWithParam<RemovalCase> {};

// Notes every item's place, hands some over, then picks up the same number again. The refilled
// items must land where the lost ones were, which shows that the layout steps back with each
// removal. For 4 carried and 3 handed, one item stays and the items at indices 1 to 3 are
// compared.
TEST_P(StackRemoval, TheNextItemTakesThePlaceOfTheLastOneHandedOver) {
    const RemovalCase c = GetParam();
    TempSave save;
    BaseTestLayout layout;
    layout.siteNeeded = c.handed;
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    game.hero().GetResource(c.carried);
    std::vector<glm::vec3> before;
    for (const auto& item : game.hero().ResourceControllers())
        before.push_back(item->transform().localPosition());

    game.PlaceHero(game.Object("SiteA").transform().position());
    ASSERT_TRUE(game.StepUntil([&] { return game.site().CurrentResource() == c.handed; }, 2.0f));
    game.PlaceHero(kFarAway);
    game.Frames(2);
    ASSERT_EQ(game.hero().CurrentResource(), c.carried - c.handed);
    ASSERT_EQ(game.hero().ResourceControllers().size(), static_cast<size_t>(c.carried - c.handed));

    game.hero().GetResource(c.handed);
    const auto& stack = game.hero().ResourceControllers();
    ASSERT_EQ(stack.size(), static_cast<size_t>(c.carried));
    for (int i = c.carried - c.handed; i < c.carried; ++i) {
        const glm::vec3 p = stack[i]->transform().localPosition();
        EXPECT_NEAR(glm::distance(p, before[i]), 0.0f, 1e-4f) << "item " << i + 1;
    }
}

// {1, 1} empties the stack, {2, 1} leaves a half-filled row and {3, 1} takes away a row's single
// item. {33, 1} and {34, 2} remove the whole second layer, so the layout has to step back into the
// first and forward again.
INSTANTIATE_TEST_SUITE_P(Cases, StackRemoval,
                         ::testing::Values(RemovalCase{1, 1}, RemovalCase{2, 1}, RemovalCase{3, 1},
                                           RemovalCase{4, 3}, RemovalCase{33, 1},
                                           RemovalCase{34, 2}));

TEST(HeroResource, ExchangingTheStackDestroysItsItemsAndRestartsTheLayout) {
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(1);
    game.hero().GetResource(5);
    game.hero().ChangeResource(50);
    EXPECT_TRUE(game.hero().ResourceControllers().empty());
    // The list is empty at once, while the item objects are given a frame to leave the inventory.
    game.Frames(1);
    EXPECT_EQ(game.Object("Hero/Inventory").transform().childCount(), 0u);
    game.hero().GetResource(1);
    const glm::vec3 p = game.hero().ResourceControllers().front()->transform().localPosition();
    // The first slot again. Had the layout carried on from five items, the sixth would be at
    // (0.32, 0.38, 0).
    EXPECT_NEAR(glm::distance(p, glm::vec3(0.16f, 0.0f, 0.0f)), 0.0f, 1e-5f);
}

TEST(HeroResource, TheSavedCountIsShownAsAStackAtStart) {
    TempSave save;
    save.store().SetInt("Resources", 4);
    BaseTestScene game(save.get());
    game.Frames(1);
    EXPECT_EQ(game.hero().CurrentResource(), 4);
    EXPECT_EQ(game.hero().ResourceControllers().size(), 4u);
    // Counter, list and scene objects must agree; a count restored without its objects would fail
    // here.
    EXPECT_EQ(game.Object("Hero/Inventory").transform().childCount(), 4u);
}

TEST(HeroResource, TouchingSeveralNodesBreaksOneASecond) {
    TempSave save;
    BaseTestLayout layout;
    // All three nodes lie 0.8 from the origin, so the hero touches them together and the cooldown
    // alone spaces the breaks.
    layout.nodes = {{0.8f, 0, 0}, {-0.8f, 0, 0}, {0, 0, 0.8f}};
    layout.piecesPerNode = 0;
    BaseTestScene game(save.get(), layout);
    ASSERT_TRUE(game.loaded());
    auto standing = [&] {
        int count = 0;
        for (int i = 0; i < 3; ++i)
            count += game.NodeStanding(i);
        return count;
    };
    std::vector<double> breaks;
    // Read before any frame is stepped, so the first break cannot be missed.
    int last = standing();
    ASSERT_EQ(last, 3);
    // 3.5 seconds leave room for three breaks about one second apart.
    while (game.Time() < 3.5) {
        game.Frames(1);
        const int now = standing();
        EXPECT_GE(now, last - 1) << "two nodes broke in one frame";
        if (now < last) breaks.push_back(game.Time());
        last = now;
    }
    ASSERT_EQ(breaks.size(), 3u);
    for (size_t i = 1; i < breaks.size(); ++i) {
        EXPECT_GE(breaks[i] - breaks[i - 1], 1.0 - 1e-6);
        // A break may come a little late, by up to 0.02 s and two frames, but not early beyond
        // rounding.
        EXPECT_LE(breaks[i] - breaks[i - 1], 1.0 + 0.02 + 2 * BaseTestScene::kFrame + 1e-6);
    }
    EXPECT_TRUE(game.hero().Resources().empty());
}

TEST(HeroResource, APieceBumpingIntoTheHeroDoesNotUseUpTheCooldown) {
    TempSave save;
    BaseTestLayout layout;
    layout.nodes = {{0.8f, 0, 0}};
    BaseTestScene game(save.get(), layout);
    // Keeps the hero off the node until the piece has touched it.
    game.PlaceHero(kFarAway);
    game.Frames(1);
    // A piece that meets the hero as a solid contact, held where the hero stands.
    GameObject& piece = game.Object("Field/Node0/Drops/Piece0");
    piece.SetLayer(game.scene().LayerIndex("Default"));
    piece.GetComponent<Rigidbody>()->SetKinematic(true);
    // The node has not broken yet, so its drops are switched on by hand.
    game.Object("Field/Node0/Drops").SetActive(true);
    piece.transform().SetPosition(kFarAway + glm::vec3(0.0f, 0.9f, 0.0f));
    game.Frames(4);
    game.PlaceHero({0, 0, 0});
    // The 0.3 s limit is shorter than the one-second cooldown: had the piece's touch started it,
    // the node would still stand when the time runs out.
    EXPECT_TRUE(game.StepUntil([&] { return !game.NodeStanding(0); }, 0.3f))
        << "the node breaks although a piece touched the hero just before";
}

// freshNodes counts the replacements made by the end, and queued the broken nodes still waiting
// for one. Nodes without a root are in neither number.
struct RespawnCase {
    bool mine;
    std::vector<int> breakOrder;
    int freshNodes;
    size_t queued;
};

class Respawn : public ::testing::TestWithParam<RespawnCase> {};

// Nodes 0 to 2 have no root (never replaced), 3 and 4 do; the cooldown is long, so a respawn
// shows as the queue's head replaced at once.
TEST_P(Respawn, StartsAtExactlyThreeLeftBeforeTheMineAndAtThreeOrFewerAfter) {
    const RespawnCase c = GetParam();
    TempSave save;
    BaseTestLayout layout;
    // The nodes are 5 apart, so the hero breaks just the one it is placed at.
    layout.nodes = {{10, 0, 10}, {15, 0, 10}, {20, 0, 10}, {25, 0, 10}, {30, 0, 10}};
    layout.nodeHasRoot = {false, false, false, true, true};
    layout.piecesPerNode = 0;
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    game.hero().SetIsUnlockMine(c.mine);
    for (int node : c.breakOrder) {
        game.PlaceHeroAtNode(node);
        ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(node); }, 1.5f)) << node;
        game.PlaceHero(kFarAway);
        // Longer than the one-second break cooldown, so the next node in the order can break at
        // once.
        game.Seconds(1.1f);
    }
    int fresh = 0;
    // Replacements are named exactly "Node", while the original ones carry a number, such as
    // Node0.
    for (Transform* child : game.Object("Field").transform().children())
        fresh += child->gameObject().name() == "Node";
    EXPECT_EQ(fresh, c.freshNodes);
    EXPECT_EQ(game.field().QueuedCount(), c.queued);
}

// In {3, 0} without the mine, node 3 is queued with 4 left, then breaking node 0 leaves exactly 3
// and starts the run that replaces node 3. In {0, 1, 3} the count passes 3 while the queue is
// still empty, since nodes 0 and 1 have no root; node 3 then breaks with 2 left and stays queued.
// With the mine the same order replaces it, because 2 is within three or fewer.
INSTANTIATE_TEST_SUITE_P(Cases, Respawn,
                         ::testing::Values(RespawnCase{false, {3}, 0, 1},        // 4 left
                                           RespawnCase{false, {3, 0}, 1, 0},     // exactly 3 left
                                           RespawnCase{false, {0, 1, 3}, 0, 1},  // 2 left, no mine
                                           RespawnCase{true, {3}, 0, 1},         // 4 left, mine
                                           RespawnCase{true, {0, 1, 3}, 1, 0},   // 2 left, mine
                                           RespawnCase{true, {0, 1, 2, 3}, 1, 0}));

TEST(HeroResource, AFreshNodeTakesTheBrokenOnesPlaceAndJoinsTheHero) {
    TempSave save;
    BaseTestLayout layout;
    // Four nodes, so breaking one leaves exactly three and the respawn starts.
    layout.nodes = {{10, 0, 10}, {15, 0, 10}, {20, 0, 10}, {25, 0, 10}};
    layout.piecesPerNode = 0;
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    // Copied now, because the node is gone by the time the place is compared.
    const glm::vec3 where = game.Object("Field/Node0").transform().position();
    game.PlaceHeroAtNode(0);
    ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(0); }, 0.5f));
    game.Frames(1);
    EXPECT_EQ(game.Find("Field/Node0"), nullptr) << "the old arrangement is destroyed";
    GameObject* fresh = game.Find("Field/Node");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NEAR(glm::distance(fresh->transform().position(), where), 0.0f, 1e-5f);
    // Three survivors and the new one: the broken node has left the hero's list and its
    // replacement has been added.
    EXPECT_EQ(game.hero().Resources().size(), 4u);
    EXPECT_TRUE(game.Shown("Field/Node/Rock"));
}

TEST(HeroResource, ASpawnRunReplacesOneQueuedNodePerCooldown) {
    TempSave save;
    BaseTestLayout layout;
    layout.nodes = {{10, 0, 10}, {15, 0, 10}, {20, 0, 10}};
    layout.spawnCooldown = 1.0f;
    BaseTestScene game(save.get(), layout);
    game.Frames(1);
    // Queues the nodes directly, without breaking them, so the run's timing is tested apart from
    // the hero.
    for (int i = 0; i < 3; ++i)
        game.field().AddFullResource(game.Object("Field/Node" + std::to_string(i)).transform());
    auto fresh = [&] {
        int count = 0;
        for (Transform* child : game.Object("Field").transform().children())
            count += child->gameObject().name() == "Node";
        return count;
    };
    game.field().StartSpawn();
    // The first replacement happens inside StartSpawn, before any frame is stepped.
    EXPECT_EQ(fresh(), 1);
    // The checks bracket each cooldown: still one node at 0.95 s and two at 1.05 s, then still two
    // at 1.95 s and three at 2.05 s.
    game.Seconds(0.95f);
    EXPECT_EQ(fresh(), 1);
    game.Seconds(0.1f);
    EXPECT_EQ(fresh(), 2);
    game.Seconds(0.9f);
    EXPECT_EQ(fresh(), 2);
    game.Seconds(0.1f);
    EXPECT_EQ(fresh(), 3);
    EXPECT_EQ(game.field().QueuedCount(), 0u);
    EXPECT_EQ(game.Find("Field/Node2"), nullptr);
}

TEST(HeroGuidance, LeadsToTheNearestNodeEarlierOnTiesAndKeepsTheLastOneWhenNoneStands) {
    TempSave save;
    BaseTestLayout layout;
    // Seen from the origin, Node1 and Node2 are both 3 away and Node0 is 6 away, so the tie is
    // between the last two.
    layout.nodes = {{6, 0, 0}, {3, 0, 0}, {-3, 0, 0}};
    layout.piecesPerNode = 0;
    BaseTestScene game(save.get(), layout);
    game.Frames(2);
    EXPECT_EQ(game.Tracked(), &game.Object("Field/Node1/Rock")) << "ties go to the earlier node";

    // From here Node0 is about 8.06 away, Node1 about 8.25 and Node2 about 11.3, so the target
    // must change. The wait is just longer than the interval between choices.
    game.PlaceHero({5.0f, 0.0f, 8.0f});
    game.Seconds(0.55f);
    EXPECT_EQ(game.Tracked(), &game.Object("Field/Node0/Rock")) << "re-chosen every 0.5 s";

    // Breaking the nodes leaves 2, 1 and then 0 standing, so the rule of exactly three left starts
    // no respawn. Node2 goes last and is therefore the last target found.
    for (int node : {0, 1, 2}) {
        game.PlaceHeroAtNode(node);
        ASSERT_TRUE(game.StepUntil([&] { return !game.NodeStanding(node); }, 1.5f));
        game.PlaceHero(kFarAway);
        game.Seconds(1.1f);
    }
    EXPECT_EQ(game.Tracked(), &game.Object("Field/Node2/Rock"))
        << "no node stands: the last one found stays the target";
}

TEST(HeroGuidance, WithoutAnyNodeLeadsToTheMinesStack) {
    TempSave save;
    BaseTestLayout layout;
    layout.nodes.clear();
    BaseTestScene game(save.get(), layout);
    game.Frames(2);
    EXPECT_EQ(game.Tracked(), &game.Object("MineStack"));
}

TEST(HeroGuidance, CarryingEnoughLeadsToTheSiteAndPastTheEndOfTheOrderToNothing) {
    TempSave save;
    BaseTestScene game(save.get());
    game.Frames(2);
    game.hero().GetResource(3);
    // No frame is stepped after the pick-up, so GetResource itself has to move the marker.
    EXPECT_EQ(game.Tracked(), &game.Object("SiteA"));
    game.hero().SetCurrentBuild(2);
    // The new build index is followed by an explicit ChangeMark, which chooses the target again.
    game.hero().ChangeMark();
    EXPECT_EQ(game.Tracked(), nullptr);
    EXPECT_TRUE(game.marker().TrackedObjects().empty());
}

TEST(HeroGuidance, AfterTheTutorialPickingUpLeavesTheMarkerAlone) {
    TempSave save;
    save.store().SetInt("TutorialEnd", 1);
    BaseTestScene game(save.get());
    game.Frames(2);
    EXPECT_TRUE(game.marker().TrackedObjects().empty()) << "no start-up guidance";
    // The same pick-up of 3 leads to SiteA in the test above; the saved TutorialEnd is what keeps
    // the marker empty here.
    game.hero().GetResource(3);
    EXPECT_TRUE(game.marker().TrackedObjects().empty());
}

}  // namespace
}  // namespace stackfort
