/*
 * Checks how a camera maps world points to pixels and back, and how a rig places that camera
 * around a target. The camera tests set a pose, a screen size and lens values on one camera, then
 * compare projected points, matrices and rays with hand-worked values or with each other. The rig
 * tests change the rig or its target, call Scene::Step, and read the pose that the step left on
 * the camera's object.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/CameraRig.h"

namespace stackfort {
namespace {

// Compares each axis on its own, so the tolerance bounds one component and not the distance.
// Failures don't stop the test, and `what` tells table cases apart.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The references are initialised in declaration order, so the scene has to stay first and the
// object before its camera.
struct CameraFixture : ::testing::Test {
    Scene scene;
    GameObject& object = scene.CreateObject("Main Camera");
    Camera& camera = object.AddComponent<Camera>();
};

TEST_F(CameraFixture, DefaultsToAPortraitScreen) {
    EXPECT_EQ(camera.pixelWidth(), 1080);
    EXPECT_EQ(camera.pixelHeight(), 1920);
    // Zero and negative sizes become 1 pixel, which keeps width / height defined.
    camera.SetPixelSize(0, -5);
    EXPECT_EQ(camera.pixelWidth(), 1);
    EXPECT_EQ(camera.pixelHeight(), 1);
}

TEST_F(CameraFixture, ProjectsKnownPointsOfACameraLookingAlongZ) {
    // 90 degrees on a square screen: a point at x = z / 2 lies halfway to the right edge.
    camera.fieldOfView = 90.0f;
    camera.SetPixelSize(1000, 1000);
    struct Case {
        glm::vec3 world;
        glm::vec3 screen;
    };
    // At depth 10 this lens reaches 10 units each way, so x = 5 gives 5 / 10 = 0.5 and (0.5 + 1) /
    // 2 * 1000 = 750. The third screen number is the distance along the view axis in world units,
    // not a normalised depth.
    const Case cases[] = {
        {{0, 0, 10}, {500, 500, 10}},  // straight ahead: the centre
        {{5, 0, 10}, {750, 500, 10}},  // +X: right half
        {{0, 5, 10}, {500, 750, 10}},  // +Y: upper half (origin at the bottom)
        {{-10, -10, 10}, {0, 0, 10}},  // the lower-left corner
        {{0, 0, -5}, {500, 500, -5}},  // behind: negative depth
    };
    for (const Case& c : cases) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 1e-2f,
                   "world " + std::to_string(c.world.x) + "," + std::to_string(c.world.y) + "," +
                       std::to_string(c.world.z));
    }
}

TEST_F(CameraFixture, FollowsTheCamerasPoseAndTheScreensAspect) {
    // Turned +90 about Y the camera looks along +X, and its right is world -Z.
    object.transform().SetPositionAndRotation({1, 2, 3}, math::Euler(0, 90, 0));
    // The point is 11 - 1 = 10 units ahead on the view axis, so it lands in the middle of 1080 x
    // 1920.
    const glm::vec3 ahead = camera.WorldToScreenPoint({11, 2, 3});
    ExpectNear(ahead, {540, 960, 10}, 1e-2f, "straight ahead");
    EXPECT_GT(camera.WorldToScreenPoint({11, 2, -2}).x, 540.0f) << "-Z is to the right";
    EXPECT_LT(camera.WorldToScreenPoint({11, 2, 8}).x, 540.0f);
    EXPECT_LT(camera.WorldToScreenPoint({-9, 2, 3}).z, 0.0f) << "behind";

    // The vertical field of view is fixed, so a narrower screen shows less sideways.
    camera.fieldOfView = 90.0f;
    camera.SetPixelSize(500, 1000);
    // At depth 10 the view reaches 10 units up but only 10 * 500 / 1000 = 5 sideways. Five units
    // up is therefore halfway to the top, (0.5 + 1) / 2 * 1000 = 750, while five units right is
    // already the edge.
    EXPECT_NEAR(camera.WorldToScreenPoint({11, 7, 3}).y, 750.0f, 1e-2f);
    EXPECT_NEAR(camera.WorldToScreenPoint({11, 2, -2}).x, 500.0f, 1e-2f) << "the right edge";
}

TEST_F(CameraFixture, MatricesAgreeWithTheProjectionAndSpanTheClipPlanes) {
    object.transform().SetPositionAndRotation({4, 5, -6}, math::Euler(30, -40, 0));
    camera.nearClipPlane = 0.5f;
    camera.farClipPlane = 200.0f;
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    const glm::vec3 forward = object.transform().forward();
    const glm::vec3 position = object.transform().position();
    for (const float depth : {0.5f, 20.0f, 200.0f}) {
        // The small step to the right takes the point off the axis, so x is not trivially central.
        // It is perpendicular to forward and leaves the depth unchanged.
        const glm::vec3 world = position + forward * depth + object.transform().right() * 0.1f;
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        const glm::vec3 screen = camera.WorldToScreenPoint(world);
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, screen.x, 1e-2f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, screen.y, 1e-2f);
        EXPECT_NEAR(screen.z, depth, 1e-3f);
        // OpenGL's depth: -1 at the near plane, +1 at the far one, hyperbolic between.
        const float n = 0.5f, f = 200.0f;
        // Here 2 * f * n = 200 and f - n = 199.5: depth 0.5 gives 1.005 - 2.005 = -1, depth 200
        // gives 1, and depth 20 already gives about 0.955.
        EXPECT_NEAR(ndc.z, (f + n) / (f - n) - 2 * f * n / ((f - n) * depth), 1e-4f) << depth;
    }
}

TEST_F(CameraFixture, RaysThroughScreenPointsProjectBackOntoThem) {
    object.transform().SetPositionAndRotation({0, 10, -4}, math::Euler(55, 20, 0));
    const ScreenRay centre = camera.ScreenPointToRay({540, 960});
    ExpectNear(centre.direction, object.transform().forward(), 1e-5f, "centre ray");
    // Rays start on the near plane. The distance to the camera equals nearClipPlane just for the
    // central ray; towards the corners it is longer.
    EXPECT_NEAR(math::Distance(centre.origin, object.transform().position()), camera.nearClipPlane,
                1e-5f);
    for (const glm::vec2 pixel : {glm::vec2(0, 0), glm::vec2(1080, 1920), glm::vec2(100, 1500)}) {
        const ScreenRay ray = camera.ScreenPointToRay(pixel);
        const glm::vec3 back = camera.WorldToScreenPoint(ray.GetPoint(25.0f));
        EXPECT_NEAR(back.x, pixel.x, 1e-2f);
        EXPECT_NEAR(back.y, pixel.y, 1e-2f);
        EXPECT_NEAR(math::Magnitude(ray.direction), 1.0f, 1e-5f);
    }
}

TEST_F(CameraFixture, UnusableLensValuesStillProjectFinitely) {
    camera.fieldOfView = 0.0f;
    camera.nearClipPlane = -1.0f;
    camera.farClipPlane = -1.0f;
    // With the camera at the origin this point has depth 0, where a plain perspective divide would
    // divide by zero. Equal near and far planes would do the same to the matrix through f - n.
    const glm::vec3 inPlane = camera.WorldToScreenPoint({1, 0, 0});
    EXPECT_TRUE(std::isfinite(inPlane.x) && std::isfinite(inPlane.y));
    const glm::mat4 projection = camera.ProjectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(std::isfinite(projection[c][r]));
}

// ---- Rig ----

// Moves its object in Update, as the hero's movement does.
class Walker : public Component {
public:
    static constexpr std::string_view kTypeName = "Walker";
    static void Declare(Declaration<Walker>&) {}
    glm::vec3 velocity{0.0f};
    void Update() override { transform().Translate(velocity * scene().time().deltaTime); }
};

// The base is built first, so the scene and camera exist before the rig is wired to them. The rig
// sits on an object of its own and moves the camera's object.
struct RigFixture : CameraFixture {
    GameObject& hero = scene.CreateObject("Hero");
    Walker& walker = hero.AddComponent<Walker>();
    CameraRig& rig = scene.CreateObject("Virtual Camera").AddComponent<CameraRig>();

    RigFixture() {
        rig.follow = &hero.transform();
        rig.camera = &camera;
    }
};

TEST_F(RigFixture, LooksStraightDownFromTheFollowDistance) {
    hero.transform().SetPosition({2, 0, 3});
    rig.pitch = 90.0f;
    rig.followDistance = 10.0f;
    scene.Step(1.0f / 60.0f);
    ExpectNear(object.transform().position(), {2, 10, 3}, 1e-4f, "above the hero");
    ExpectNear(object.transform().forward(), {0, -1, 0}, 1e-5f, "looking down");
}

TEST_F(RigFixture, FramesTheTrackedPointAtTheCentreFromTheFollowDistance) {
    rig.pitch = 50.0f;
    rig.yaw = 30.0f;
    struct Case {
        float distance;
        glm::vec3 offset;
    };
    const Case cases[] = {{12.0f, {0, 0, 0}}, {7.5f, {1.5f, 0.5f, -2.0f}}, {20.0f, {0, 3, 0}}};
    // The hero moves 3 / 60 = 0.05 along X in each step. Framing from its position before the move
    // would miss the centre by far more than the tolerance.
    walker.velocity = {3.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        rig.followDistance = c.distance;
        rig.trackedObjectOffset = c.offset;
        scene.Step(1.0f / 60.0f);
        const glm::vec3 tracked = hero.transform().position() + c.offset;
        ExpectNear(camera.WorldToScreenPoint(tracked), {540, 960, c.distance}, 1e-2f,
                   "distance " + std::to_string(c.distance));
        EXPECT_NEAR(object.transform().eulerAngles().x, 50.0f, 1e-3f);
        EXPECT_NEAR(object.transform().eulerAngles().y, 30.0f, 1e-3f);
    }
}

TEST_F(RigFixture, DampingApproachesTheFramedPoseWithoutJumping) {
    rig.damping = 0.5f;
    rig.pitch = 45.0f;
    scene.Step(0.1f);
    const glm::vec3 start = object.transform().position();
    ExpectNear(start, rig.FramedPosition(), 1e-4f, "the first placement snaps");

    hero.transform().SetPosition({10, 0, 0});
    scene.Step(0.1f);
    // Damping acts as a time constant: a 0.1 s step covers 1 - e^(-0.2) = 0.181 of the gap, so the
    // camera moves about 1.81 of the 10 units.
    const float expectedShare = 1.0f - std::exp(-0.1f / 0.5f);
    const glm::vec3 moved = object.transform().position() - start;
    EXPECT_NEAR(moved.x, 10.0f * expectedShare, 1e-3f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    // Ten more seconds are twenty time constants, which leaves a gap far below the tolerance.
    for (int i = 0; i < 100; ++i)
        scene.Step(0.1f);
    ExpectNear(object.transform().position(), rig.FramedPosition(), 1e-3f, "caught up");
}

TEST_F(RigFixture, WithoutATargetTheCameraStays) {
    rig.follow = nullptr;
    object.transform().SetPosition({1, 1, 1});
    scene.Step(1.0f / 60.0f);
    // A tolerance of 0 demands the exact position.
    ExpectNear(object.transform().position(), {1, 1, 1}, 0.0f, "unmoved");
}

}  // namespace
}  // namespace stackfort
