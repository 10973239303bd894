/*
 * Moves and turns a target for 30 frames and checks that its follower keeps a fixed offset and
 * tilt after each.
 */
#include <gtest/gtest.h>

#include "army/FollowerController.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

TEST(Follower, SitsAtItsTargetPlusTheOffsetTiltedTowardsTheCameraWhateverTheTargetDoes) {
    TempSave save;
    ArmyTestLayout layout;
    layout.extraObjects.push_back(army_test::Obj(
        "Bar", true,
        {{{"type", "FollowerController"}, {"target", "Runner"}, {"offset", {0, 3, -1}}}}));
    layout.extraObjects.push_back(army_test::At(army_test::Obj("Runner"), {5, 0, 5}));
    ArmyTestScene game(save.get(), layout);
    Transform& runner = game.Object("Runner").transform();
    const Transform& bar = game.Object("Bar").transform();
    // The offset stays in world axes. At frame 15 the runner is at (20, 0, 5) turned by 180
    // degrees, and the bar belongs at (20, 3, 4), not at (20, 3, 6).
    for (int frame = 0; frame < 30; ++frame) {
        runner.SetPositionAndRotation({5.0f + frame, 0, 5}, math::Euler(0, 12.0f * frame, 0));
        game.Frames(1);
        EXPECT_NEAR(glm::distance(bar.position(), runner.position() + glm::vec3(0, 3, -1)), 0.0f,
                    1e-4f);
        EXPECT_LT(math::Angle(bar.rotation(), math::Euler(40, 0, 0)), 0.01f);
    }
}

}  // namespace
}  // namespace stackfort
