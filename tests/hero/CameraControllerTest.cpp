/*
 * Runs a camera controller and the rig it names through a loaded scene, one 0.1 second step at a
 * time, and checks how followDistance and trackedObjectOffset move between the default framing and
 * the close-up. Each test begins with a fresh scene at distance 16 and offset (0, 0, 3), starts a
 * move, runs frames and reads the rig. The distance changes by 0.44 a step and a move ends on the
 * first step beyond its goal, so the checks allow for up to one step of overshoot.
 */
#include <gtest/gtest.h>

#include <string>

#include "hero/CameraController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/view/CameraRig.h"

namespace stackfort {
namespace {

constexpr float kFrame = 0.1f;
constexpr float kSpeed = 4.4f;  // 0.44 of distance per frame: no whole number of steps
constexpr float kDefault = 16.0f;
constexpr float kClose = 10.0f;
const glm::vec3 kCloseOffset{0.0f, 2.0f, 3.0f};

// A rig at its normal framing and the controller that moves it.
class CameraMoves : public ::testing::Test {
protected:
    CameraMoves() {
        ComponentRegistry registry;
        RegisterPlatformComponents(registry);
        registry.Add<CameraController>();
        SceneLoader loader(registry, ::testing::TempDir());
        // The scene text repeats the speed, distances and offsets above as literals; change both
        // together or the expected step counts no longer fit. Both framings have z = 3, so the
        // move shows in y alone, from 0 to 2.
        const bool loaded = loader.LoadText(scene, R"({"objects": [
            {"name": "Rig", "components": [{"type": "CameraRig", "followDistance": 16,
                                              "trackedObjectOffset": [0, 0, 3]},
              {"type": "CameraController", "virtualCamera": "Rig", "speedCamera": 4.4,
               "defaultDistance": 16, "levelingDistacne": 10, "levelingOffset": [0, 2, 3]}]}]})",
                                            "camera.json");
        for (const std::string& error : loader.errors())
            ADD_FAILURE() << error;
        EXPECT_TRUE(loaded);
        scene.Activate();
        rig = scene.Find("Rig")->GetComponent<CameraRig>();
        camera = scene.Find("Rig")->GetComponent<CameraController>();
        Frames(1);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Step(kFrame);
    }

    Scene scene{SceneContext{}};
    CameraRig* rig = nullptr;
    CameraController* camera = nullptr;
};

TEST_F(CameraMoves, TheApproachStopsJustBelowTheCloseUpAndTheResetJustAboveTheDefault) {
    camera->StartApproximation();
    // From 16, 14 steps of 0.44 reach 9.84, the first value below 10, so 30 frames leave room to
    // spare. The offset closes 0.44 of its remaining gap a step: 2 * 0.56^14 is about 0.0006, well
    // within the tolerance.
    Frames(30);
    EXPECT_LT(rig->followDistance, kClose);
    EXPECT_GT(rig->followDistance, kClose - kSpeed * kFrame) << "less than one frame's step";
    EXPECT_NEAR(rig->trackedObjectOffset.y, kCloseOffset.y, 0.01f);

    camera->ResetCamera();
    Frames(30);
    EXPECT_GT(rig->followDistance, kDefault);
    // Going up from 9.84, 14 steps land on 16 give or take rounding, and a reset standing at 16
    // steps again, so the end can be as high as 16.44.
    EXPECT_LE(rig->followDistance, kDefault + kSpeed * kFrame + 1e-4f) << "at most one step past";
    EXPECT_NEAR(rig->trackedObjectOffset.y, 0.0f, 0.01f);
    EXPECT_NEAR(rig->trackedObjectOffset.z, 3.0f, 0.01f) << "back to the scene's own framing";
}

TEST_F(CameraMoves, TheOffsetMovesOnlyWhileTheDistanceDoes) {
    // The distance goes to 10.16 and then 9.72, where the move ends. Two steps give y = 2 * (1 -
    // 0.56 * 0.56) = 1.3728; the frames left over would carry y close to 2 if the offset kept
    // moving.
    rig->followDistance = kClose + 0.6f;  // two steps of 0.44 from the close-up
    camera->StartApproximation();
    Frames(10);
    const float t = kSpeed * kFrame;
    const float afterTwoSteps = kCloseOffset.y * (1.0f - (1.0f - t) * (1.0f - t));
    EXPECT_NEAR(rig->trackedObjectOffset.y, afterTwoSteps, 1e-4f);
}

TEST_F(CameraMoves, ClosingTheWindowMidwayReversesTheMoveFromWhereItStands) {
    camera->StartApproximation();
    Frames(3);
    const float midway = rig->followDistance;
    ASSERT_GT(midway, kClose);
    camera->ResetCamera();
    Frames(1);
    EXPECT_GT(rig->followDistance, midway) << "the approach stopped; the reset took over";
    // If the approach were still running, its steps would cancel those of the reset and the
    // distance would not get past 16.
    Frames(30);
    EXPECT_GT(rig->followDistance, kDefault);
}

TEST_F(CameraMoves, TwoApproachesWithoutAResetMoveTwiceAsFast) {
    camera->StartApproximation();
    camera->StartApproximation();
    Frames(2);
    // Each takes its first step as it starts, then one a frame.
    EXPECT_NEAR(rig->followDistance, kDefault - 6 * kSpeed * kFrame, 1e-4f);
}

TEST_F(CameraMoves, AMoveWhoseEndIsAlreadyReachedDoesNothing) {
    camera->ResetCamera();  // already at the default distance, not above it
    Frames(1);
    EXPECT_GT(rig->followDistance, kDefault) << "at the default the reset still steps once";
    // At 9 the distance is already below the close-up, so even the step an approach takes as it
    // starts must be skipped.
    rig->followDistance = kClose - 1.0f;
    const glm::vec3 offset = rig->trackedObjectOffset;
    camera->StartApproximation();
    Frames(3);
    EXPECT_FLOAT_EQ(rig->followDistance, kClose - 1.0f);
    EXPECT_EQ(rig->trackedObjectOffset, offset);
}

}  // namespace
}  // namespace stackfort
