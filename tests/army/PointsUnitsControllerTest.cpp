/*
 * Checks the order in which a group of standing points is handed out and that an empty group fails
 * to load. GetPoint shows the next point without taking it, AddUnit takes it, and RemoveUnit gives
 * one back.
 */
#include <gtest/gtest.h>

#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

class StandingPoints : public ::testing::Test {
protected:
    StandingPoints() : game(save.get()) { game.Frames(1); }

    Transform* Point(int index) {
        return &game.Object("PlayerPoints/P" + std::to_string(index)).transform();
    }
    // What a spawner does: take the next point and hand it to a unit.
    Transform* HandOut() {
        // The address is read before AddUnit, because that call moves the group on to its next
        // point.
        Transform* point = &points().GetPoint();
        points().AddUnit(unit());
        return point;
    }
    PointsUnitsController& points() { return game.points("PlayerPoints"); }
    // The template serves for every call; the tests look at the points, not at the unit.
    BotController& unit() { return game.Get<BotController>("Templates/Soldier"); }

    TempSave save;
    ArmyTestScene game;
};

TEST_F(StandingPoints, AreHandedOutLastFirstAndAReturnedPointIsTheNextOut) {
    EXPECT_EQ(&points().GetPoint(), Point(3));
    EXPECT_EQ(&points().GetPoint(), Point(3)) << "looking does not take it";
    EXPECT_EQ(HandOut(), Point(3));
    EXPECT_EQ(HandOut(), Point(2));
    EXPECT_EQ(HandOut(), Point(1));
    EXPECT_EQ(points().FreeCount(), 1u);

    points().RemoveUnit(*Point(3));
    EXPECT_EQ(HandOut(), Point(3)) << "the point given back last";
    EXPECT_EQ(HandOut(), Point(0));
}

// Every point is taken: the next units start again from the full set and share points.
TEST_F(StandingPoints, HandingOutMoreThanTheGroupHoldsStartsAgainFromTheFullSet) {
    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(HandOut(), Point(i));
    // The refill comes with the fourth hand-out itself, so the count reads 4 and not 0.
    EXPECT_EQ(points().FreeCount(), 4u);
    EXPECT_EQ(HandOut(), Point(3));
    // P1 has not gone out again since the refill, yet giving it back still puts it ahead of P2.
    points().RemoveUnit(*Point(1));
    EXPECT_EQ(HandOut(), Point(1));
    EXPECT_EQ(HandOut(), Point(2));
}

TEST(StandingPointsData, AGroupWithoutPointsIsALoadError) {
    TempSave save;
    ArmyTestLayout layout;
    layout.extraObjects.push_back(army_test::Obj(
        "Empty", true, {{{"type", "PointsUnitsController"}, {"allPoints", Json::array()}}}));
    ArmyTestScene game(save.get(), ArmyTestFile(layout), false);
    EXPECT_FALSE(game.loaded());
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_NE(game.errors()[0].find("allPoints"), std::string::npos) << game.errors()[0];
}

}  // namespace
}  // namespace stackfort
