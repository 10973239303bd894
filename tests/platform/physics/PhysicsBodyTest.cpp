// Rigid bodies: simulation written to transforms, kinematic following, forces, locks, the
// walking character against a wall and fast projectiles.

#include "platform/core/Math.h"
#include "tests/platform/physics/PhysicsTestKit.h"

namespace stackfort::physics_test {
namespace {

// Sizes are full widths, so a box 1 high centred at -0.5 has its top exactly at y 0. The resting
// heights expected below count on that.
GameObject& Ground(Scene& scene) {
    GameObject& ground = Place(scene, "Ground", {0, -0.5f, 0});
    AddBox(ground, {100, 1, 100});
    return ground;
}

// ---- Dynamic bodies ----

struct FallCase {
    std::string name;
    bool useGravity;
    glm::vec3 gravity;
};

class Falling : public ::testing::TestWithParam<FallCase> {};

// The body falls freely from y 50 for half a second. Stepping sets the velocity first and then
// moves by it, so it runs slightly ahead of the exact fall: at gravity -20, 25 steps drop 20 *
// 0.0004 * 325 = 2.6 against the exact 2.5, within the tolerance of 0.12.
TEST_P(Falling, PoseAndVelocityFollowTheGravityInForce) {
    const FallCase& c = GetParam();
    Scene scene;
    scene.System<PhysicsWorld>().SetGravity(c.gravity);
    GameObject& ball = Place(scene, "Ball", {0, 50, 0});
    Rigidbody& body = AddBody(ball, false);
    body.SetUseGravity(c.useGravity);
    AddSphere(ball, 0.5f);
    RunFrames(scene, 30);  // 0.5 s: 25 fixed steps

    // With gravity switched off on the body, the world's gravity must have no effect: the ball is
    // expected to stay at 50 with no speed.
    const float g = c.useGravity ? c.gravity.y : 0.0f;
    const float t = 25 * 0.02f;
    // Within what stepping in 0.02 s costs against the exact fall.
    EXPECT_NEAR(ball.transform().position().y, 50 + 0.5f * g * t * t, 0.12f);
    EXPECT_NEAR(body.velocity().y, g * t, 1e-3f);
    EXPECT_LT(math::Angle(ball.transform().rotation(), math::Identity()), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Gravity, Falling,
                         ::testing::Values(FallCase{"Default", true, PhysicsWorld::kDefaultGravity},
                                           FallCase{"Stronger", true, {0, -20, 0}},
                                           FallCase{"Ignored", false, {0, -9.81f, 0}}),
                         [](const auto& info) { return info.param.name; });

struct ForceCase {
    std::string name;
    ForceMode mode;
    glm::vec3 applied;
    float expectedSpeed;  // after one fixed step, for a body of 2 kg
};

class Forces : public ::testing::TestWithParam<ForceCase> {};

// The force is given once, between activation and the first step. The second step gets none, so
// any speed gained there would mean the force was kept.
TEST_P(Forces, ChangeVelocityByModeAndMass) {
    const ForceCase& c = GetParam();
    Scene scene;
    GameObject& crate = Place(scene, "Crate", {0, 0, 0});
    Rigidbody& body = AddBody(crate, false);
    body.SetUseGravity(false);
    body.SetMass(2.0f);
    AddBox(crate, {1, 1, 1});
    scene.Activate();
    body.AddForce(c.applied, c.mode);
    scene.Step(0.02f);
    EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-4f);
    scene.Step(0.02f);
    EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-4f) << "a force lasts one step";
}

// Expected speeds for 2 kg and one 0.02 s step: a force of 40 gives 40 / 2 * 0.02 = 0.4, an
// acceleration of 10 gives 10 * 0.02 = 0.2 regardless of mass, an impulse of 4 gives 4 / 2 = 2,
// and a velocity change is taken as it is.
INSTANTIATE_TEST_SUITE_P(
    Modes, Forces,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, {40, 0, 0}, 0.4f},
                      ForceCase{"Acceleration", ForceMode::Acceleration, {10, 0, 0}, 0.2f},
                      ForceCase{"Impulse", ForceMode::Impulse, {4, 0, 0}, 2},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, {4, 0, 0}, 4}),
    [](const auto& info) { return info.param.name; });

TEST(DynamicBody, DragSlowsItExponentially) {
    Scene scene;
    GameObject& puck = Place(scene, "Puck", {0, 0, 0});
    Rigidbody& body = AddBody(puck, false);
    body.SetUseGravity(false);
    body.SetDrag(2.0f);
    AddSphere(puck, 0.5f);
    scene.Activate();
    body.SetVelocity({10, 0, 0});
    for (int i = 0; i < 50; ++i)
        scene.Step(0.02f);
    // Fifty steps make one second, so 10 falls to 10 * e^-2, about 1.353. Simply taking off 4% a
    // step would give 10 * 0.96^50, about 1.299, which this tolerance just rejects.
    EXPECT_NEAR(body.velocity().x, 10 * std::exp(-2.0f), 0.05f);
}

TEST(DynamicBody, TeleportByCodeKeepsItsVelocity) {
    Scene scene;
    GameObject& ball = Place(scene, "Ball", {0, 0, 0});
    Rigidbody& body = AddBody(ball, false);
    body.SetUseGravity(false);
    AddSphere(ball, 0.5f);
    scene.Activate();
    body.SetVelocity({1, 0, 0});
    RunFrames(scene, 6);
    // Writing the transform of a dynamic body must move the body too, without being overwritten by
    // the next step or being read as motion.
    ball.transform().SetPosition({100, 0, 0});
    RunFrames(scene, 60);
    // One second at 1 u/s from the new place. The 0.1 travelled before the teleport must not be
    // added, and the tolerance is tight enough to show it.
    EXPECT_NEAR(ball.transform().position().x, 101.0f, 0.01f);
    EXPECT_NEAR(body.velocity().x, 1.0f, 1e-4f);
}

TEST(DynamicBody, KinematicWhileSwitchedAndDynamicAgainAfter) {
    Scene scene;
    GameObject& ball = Place(scene, "Ball", {0, 50, 0});
    Rigidbody& body = AddBody(ball, false);
    AddSphere(ball, 0.5f);
    RunFrames(scene, 30);
    const float fallen = ball.transform().position().y;
    EXPECT_LT(fallen, 49.0f);

    body.SetKinematic(true);
    RunFrames(scene, 30);
    // Exact equality is meant: no step may write even a rounded position back while the body is
    // kinematic.
    EXPECT_EQ(ball.transform().position().y, fallen) << "kinematic: only code moves it";

    body.SetKinematic(false);
    RunFrames(scene, 30);
    // This asks only that the ball falls again, not with which velocity it starts.
    EXPECT_LT(ball.transform().position().y, fallen - 0.5f);
}

TEST(DynamicBody, AKinematicBodyTurnedDynamicGoesOnAsItMoved) {
    Scene scene;
    GameObject& cart = Place(scene, "Cart", {0, 0, 0});
    Rigidbody& body = AddBody(cart, true);
    body.SetUseGravity(false);
    AddSphere(cart, 0.5f);
    cart.AddComponent<Mover>().velocity = {2, 0, 1};
    // Frame and step are equally long, so each step sees exactly one frame of motion, 0.04 along x
    // and 0.02 along z. With other frame lengths the inherited velocity would vary.
    for (int frame = 0; frame < 10; ++frame)
        scene.Step(0.02f);  // one step a frame

    // The mover has to go before the switch, or it would keep writing the transform and hide what
    // the body does by itself.
    scene.Destroy(*cart.GetComponent<Mover>());
    body.SetKinematic(false);
    const float x = cart.transform().position().x;
    for (int frame = 0; frame < 50; ++frame)
        scene.Step(0.02f);
    // Fifty steps of 0.02 s at the inherited 2 u/s cover 2 units. Gravity is off, so nothing but
    // the velocity taken over from the kinematic motion can carry the cart.
    EXPECT_NEAR(cart.transform().position().x - x, 2.0f, 0.05f);
    EXPECT_NEAR(body.velocity().z, 1.0f, 1e-3f);
}

TEST(DynamicBody, DeactivatedBodyResumesWithItsVelocity) {
    Scene scene;
    GameObject& ball = Place(scene, "Ball", {0, 0, 0});
    Rigidbody& body = AddBody(ball, false);
    body.SetUseGravity(false);
    AddSphere(ball, 0.5f);
    scene.Activate();
    body.SetVelocity({0, 0, 3});
    RunFrames(scene, 10);
    ball.SetActive(false);
    const glm::vec3 at = ball.transform().position();
    RunFrames(scene, 10);
    // While its object is inactive the body is not simulated, so the position must stay exactly
    // where it was.
    EXPECT_EQ(ball.transform().position(), at);
    ball.SetActive(true);
    // Checked before any further step, so the velocity must be back as soon as the object is
    // active.
    EXPECT_NEAR(body.velocity().z, 3.0f, 1e-4f);
    RunFrames(scene, 60);
    // One second at 3 u/s. A single step covers 0.06, so the tolerance allows for one step more or
    // less.
    EXPECT_NEAR(ball.transform().position().z, at.z + 3.0f, 0.1f);
}

// One flag per axis for the freeze; `turns` says whether the post is expected to end up rotated.
struct LockCase {
    std::string name;
    glm::bvec3 freeze;
    bool turns;
};

class RotationLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(RotationLocks, HoldTheBodyAgainstSpinAndTopplingAboutFrozenAxes) {
    const LockCase& c = GetParam();
    Scene scene;
    GameObject& slope = Place(scene, "Slope", {0, 0, 0});
    slope.transform().SetRotation(math::Euler(0, 0, 30));
    AddBox(slope, {20, 1, 20});
    // A tall box dropped on the slope topples unless held; spun about Y, it turns unless held.
    GameObject& post = Place(scene, "Post", {0, 3, 0});
    Rigidbody& body = AddBody(post, false);
    body.SetFreezeRotation(c.freeze);
    AddBox(post, {0.5f, 2, 0.5f});
    scene.Activate();
    // The spin is set on a body that may have Y frozen, so the lock must hold against a velocity
    // given by code as well as against the push of the slope.
    body.SetAngularVelocity({0, 4, 0});
    RunFrames(scene, 60);
    // The angle is in degrees and measures the whole rotation, so toppling and turning about Y
    // both count.
    const float turned = math::Angle(post.transform().rotation(), math::Identity());
    if (c.turns) {
        EXPECT_GT(turned, 20.0f);
    } else {
        EXPECT_LT(turned, 1e-3f) << "upright and facing as it started";
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, RotationLocks,
                         ::testing::Values(LockCase{"Free", {false, false, false}, true},
                                           LockCase{"AllFrozen", {true, true, true}, false}),
                         [](const auto& info) { return info.param.name; });

// ---- Kinematic bodies ----

TEST(KinematicBody, FollowsItsTransformAndPushesDynamicBodies) {
    Journal journal;
    Scene scene;
    Ground(scene);
    GameObject& crate = Place(scene, "Crate", {3, 0.5f, 0});
    AddBody(crate, false);
    AddBox(crate, {1, 1, 1});
    Log(crate, journal);
    GameObject& plough = Place(scene, "Plough", {0, 0.5f, 0});
    Rigidbody& ploughBody = AddBody(plough, true);
    AddBox(plough, {1, 1, 2});
    plough.AddComponent<Mover>().velocity = {2, 0, 0};
    // Two seconds at 2 u/s bring the plough to x 4. Its front face starts at 0.5 and the crate's
    // near face is at 2.5, so they meet after about one second.
    RunFrames(scene, 120);

    EXPECT_NEAR(plough.transform().position().x, 4.0f, 1e-3f) << "only code moves it";
    // Its velocity is its motion over the last step: one or two frames' worth of 1/30 u.
    EXPECT_GT(ploughBody.velocity().x, 1.5f);
    // A frame is 1/60 s but a step 0.02 s, so one step sees either one or two frames of motion:
    // 0.0333 / 0.02 = 1.67 or 0.0667 / 0.02 = 3.33. The two bounds enclose both.
    EXPECT_LT(ploughBody.velocity().x, 3.5f);
    // The plough's face ends at 4.5, so a crate of half width 0.5 that is properly pushed stands
    // near 5 or beyond; the bound leaves room for some overlap.
    EXPECT_GT(crate.transform().position().x, 4.6f) << "pushed ahead of the plough";
    EXPECT_GE(journal.Count("Crate", "CollisionEnter"), 1);
}

// Turns its object about Y at a fixed rate, as game code turns units.
class Spinner : public Component {
public:
    static constexpr std::string_view kTypeName = "Spinner";
    static void Declare(Declaration<Spinner>&) {}

    float degreesPerSecond = 0.0f;
    void Update() override {
        // Scaled by the frame's duration, so the rate does not depend on frame length: 90 degrees
        // a second turns 1.8 degrees in a 0.02 s frame.
        transform().Rotate({0, degreesPerSecond * scene().time().deltaTime, 0});
    }
};

// Whatever it carries (colliders of its own, a trigger only, nothing), a kinematic body's
// velocities are its motion over the last step.
TEST(KinematicBody, VelocitiesAreItsMotionOverTheLastStep) {
    enum class Carries { Solid, Trigger, Nothing };
    for (const Carries carries : {Carries::Solid, Carries::Trigger, Carries::Nothing}) {
        Scene scene;
        GameObject& unit = Place(scene, "Unit", {0, 0, 0});
        Rigidbody& body = AddBody(unit, true);
        // The body without any collider matters as much as the others: its velocities must not
        // depend on having a shape.
        if (carries != Carries::Nothing) AddSphere(unit, 0.5f, carries == Carries::Trigger);
        unit.AddComponent<Mover>().velocity = {2, 0, -1};
        unit.AddComponent<Spinner>().degreesPerSecond = 90.0f;
        // With one step per frame the measured motion is the same each time, so the velocities can
        // be held to 1e-3 instead of the wide range a 1/60 s frame needs.
        for (int frame = 0; frame < 30; ++frame)
            scene.Step(0.02f);  // one step a frame

        // The scoped enum cannot be printed directly, so failures show its number: 0 for solid, 1
        // for trigger, 2 for nothing.
        const int kind = static_cast<int>(carries);
        EXPECT_NEAR(body.velocity().x, 2.0f, 1e-3f) << kind;
        EXPECT_NEAR(body.velocity().z, -1.0f, 1e-3f) << kind;
        EXPECT_NEAR(body.angularVelocity().y, glm::radians(90.0f), 1e-3f) << kind;
        EXPECT_NEAR(glm::length(glm::vec2(body.angularVelocity().x, body.angularVelocity().z)),
                    0.0f, 1e-4f)
            << kind;

        unit.GetComponent<Spinner>()->degreesPerSecond = 0.0f;
        scene.Step(0.02f);
        scene.Step(0.02f);
        // Exact zero is expected: comparing two equal rotations must not leave a small rounding
        // spin behind.
        EXPECT_EQ(body.angularVelocity(), glm::vec3(0.0f)) << kind << ": no longer turning";
    }
}

TEST(KinematicBody, MovePositionPlacesItAtTheNextStep) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {5, 0, 0});
    AddBox(zone, {1, 1, 1}, true);
    Log(zone, journal);
    GameObject& unit = Place(scene, "Unit", {0, 0, 0});
    Rigidbody& body = AddBody(unit, true);
    AddSphere(unit, 0.5f);
    scene.Activate();
    // The target is stored and applied by the next step; until then the transform keeps its old
    // pose, which the check before the step relies on.
    body.MovePosition({5, 0, 0});
    body.MoveRotation(math::Euler(0, 90, 0));
    EXPECT_EQ(unit.transform().position(), glm::vec3(0, 0, 0)) << "not before the step";
    scene.Step(0.02f);
    EXPECT_EQ(unit.transform().position(), glm::vec3(5, 0, 0));
    EXPECT_LT(math::Angle(unit.transform().rotation(), math::Euler(0, 90, 0)), 1e-3f);
    // The overlap must be found in the very step that places the unit, not one step later.
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), 1);
}

// The zone has no body, so only its transform tells where it is. Each change of position or scale
// must reach the physics world and be noticed as leaving or entering.
TEST(StaticCollider, FollowsItsTransformWhenCodeMovesIt) {
    Journal journal;
    Scene scene;
    GameObject& unit = Place(scene, "Unit", {5, 0, 0});
    AddBody(unit, true);
    AddSphere(unit, 0.5f);
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {1, 1, 1}, true);
    Log(zone, journal);
    RunFrames(scene, 5);
    EXPECT_EQ(journal.size(), 0u);
    zone.transform().SetPosition({5, 0, 0});
    RunFrames(scene, 3);
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), 1);
    // The zone's lower face is now at 3 - 0.5 = 2.5, well above the unit's top at 0.5.
    zone.transform().SetPosition({5, 3, 0});  // lifted clear of the unit
    RunFrames(scene, 3);
    EXPECT_EQ(journal.Count("Zone", "TriggerExit"), 1);
    // Scaled by 8, the zone reaches from -1 to 7 in height and covers the unit again. The new
    // scale must resize the shape without any move.
    zone.transform().SetLocalScale({8, 8, 8});  // grown down to it again
    RunFrames(scene, 3);
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), 2);
}

// ---- Bodies made of several colliders ----

TEST(CompoundBody, ChildCollidersMoveWithTheBodyAndReportToItsObject) {
    Journal journal;
    Scene scene;
    GameObject& ground = Ground(scene);
    Log(ground, journal);
    GameObject& cart = Place(scene, "Cart", {0, 3, 0});
    // Without the lock the cart could roll over its single round wheel, and the resting heights
    // below would not hold.
    AddBody(cart, false).SetFreezeRotation({true, true, true});
    Log(cart, journal);
    GameObject& wheel = scene.CreateObject("Wheel", &cart.transform());
    wheel.transform().SetLocalPosition({0, -1, 0});
    AddSphere(wheel, 0.5f);
    GameObject& sensor = scene.CreateObject("Sensor", &cart.transform());
    // A trigger on the same body: it has to sense the ground, yet must not report the wheel it
    // travels with. At rest it reaches from 3.5 down to 1.5 - 2 = -0.5, below the ground's top at
    // 0.
    AddSphere(sensor, 2.0f, true);
    Log(sensor, journal);
    RunFrames(scene, 120);

    // The wheel hangs 1 below the cart and has a radius of 0.5, so the cart comes to rest at 1.5
    // and the wheel at 0.5.
    EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.05f) << "resting on its wheel";
    EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(journal.Folded("Ground", "Wheel"),
              (std::vector<std::string>{"CollisionEnter", "CollisionStay"}));
    EXPECT_EQ(journal.Count("Cart", "CollisionEnter"), 1)
        << "the body's object hears of its wheel's contact";
    EXPECT_TRUE(journal.Folded("Cart", "Wheel").empty()) << "a body never touches itself";
    EXPECT_EQ(journal.Folded("Sensor", "Ground"),
              (std::vector<std::string>{"TriggerEnter", "TriggerStay"}))
        << "its trigger reaches below the ground's top";
    EXPECT_EQ(journal.Count("Cart", "TriggerEnter"), 1) << "and of its sensor's overlap";
    EXPECT_TRUE(WellFormed(journal));
}

TEST(CompoundBody, AColliderParentedUnderABodyJoinsIt) {
    Scene scene;
    Ground(scene);
    GameObject& crate = Place(scene, "Crate", {0, 5, 0});
    AddBody(crate, false);
    AddBox(crate, {1, 1, 1});
    GameObject& lid = Place(scene, "Lid", {0, 5.75f, 0});
    // The lid, 0.5 high, sits exactly on the crate: its lower face at 5.75 - 0.25 = 5.5 is the
    // crate's top. It has no body of its own, so it is static until it is parented.
    AddBox(lid, {1, 0.5f, 1});
    RunFrames(scene, 2);
    // Changing the parent must take the collider out of the static world and add it to the crate's
    // body. Left static, it would not fall.
    lid.transform().SetParent(&crate.transform());
    RunFrames(scene, 120);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(lid.transform().position().y, 1.25f, 0.05f) << "it fell with the crate";
    // The small sphere lies inside the lid, which now spans y 1 to 1.5. Exactly one hit shows that
    // the query finds the lid where it landed and lists it once.
    EXPECT_EQ(scene.System<PhysicsWorld>().OverlapSphere({0, 1.25f, 0}, 0.05f).size(), 1u);
}

TEST(CompoundBody, ADisabledBodyLeavesItsCollidersStatic) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    GameObject& ball = Place(scene, "Ball", {0, 10, 0});
    Rigidbody& body = AddBody(ball, false);
    AddSphere(ball, 0.5f);
    RunFrames(scene, 30);
    body.SetEnabled(false);
    const glm::vec3 at = ball.transform().position();
    RunFrames(scene, 30);
    EXPECT_EQ(ball.transform().position(), at) << "nothing simulates it now";
    // Disabling the body must not remove the collider: queries still find it where the ball
    // stopped.
    EXPECT_EQ(scene.System<PhysicsWorld>().OverlapSphere(at, 0.1f).size(), 1u);
    // Now the ball does lie inside the zone, but both sides are static, so no event may come until
    // the body is enabled.
    ball.transform().SetPosition({0, 0, 0});
    RunFrames(scene, 5);
    EXPECT_EQ(journal.size(), 0u) << "a static collider meets no static zone";
    body.SetEnabled(true);
    RunFrames(scene, 2);
    // The ball did not move in between; switching the body on is enough to make the existing
    // overlap an entry.
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), 1);
}

// ---- The walking character and fast projectiles ----

// Sets the body's velocity every frame, as the hero's movement does from the joystick.
class Walker : public Component {
public:
    static constexpr std::string_view kTypeName = "Walker";
    static void Declare(Declaration<Walker>&) {}
    glm::vec3 velocity{0.0f};
    void Update() override {
        // The result is used without a check, so this component needs a Rigidbody on the same
        // object.
        Rigidbody* body = GetComponent<Rigidbody>();
        // Only the horizontal part is replaced. Writing zero for y each frame would cancel the
        // fall that gravity builds up.
        body->SetVelocity({velocity.x, body->velocity().y, velocity.z});
    }
};

TEST(Character, CapsulePushedIntoAWallSlidesAlongIt) {
    Journal journal;
    Scene scene;
    Ground(scene);
    GameObject& wall = Place(scene, "Wall", {3, 1, 0});
    // The wall reaches 20 units to either side along z, so the hero cannot run past its end in
    // this time.
    AddBox(wall, {0.5f, 2, 40});
    GameObject& hero = Place(scene, "Hero", {0, 1, 0});
    Rigidbody& body = AddBody(hero, false);
    body.SetFreezeRotation({true, true, true});
    auto& capsule = hero.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2.0f);
    Log(hero, journal);
    // A speed of 5 along the diagonal is about 3.54 on each axis. In 2.5 s that would be 8.8 along
    // z, so the bound of 6 below leaves room for some friction against the wall.
    hero.AddComponent<Walker>().velocity = 5.0f * glm::normalize(glm::vec3(1, 0, 1));
    RunFrames(scene, 150);

    const glm::vec3 at = hero.transform().position();
    EXPECT_LT(at.x, 2.75f - 0.5f + 0.05f) << "the wall's face is at x 2.75";
    EXPECT_GT(at.x, 2.0f) << "it reached the wall";
    EXPECT_GT(at.z, 6.0f) << "and slid along it";
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << "standing on the ground";
    EXPECT_LT(math::Angle(hero.transform().rotation(), math::Identity()), 1e-3f) << "upright";
    EXPECT_EQ(journal.Folded("Hero", "Wall").front(), "CollisionEnter");
}

// `hits` is the number of enter events expected on the target and on the shot alike, and also of
// the target's exits.
struct ProjectileCase {
    std::string name;
    bool continuous;
    bool projectileIsTrigger;
    bool targetOnKinematicBody;
    int hits;
};

class FastProjectile : public ::testing::TestWithParam<ProjectileCase> {};

TEST_P(FastProjectile, ContinuousDetectionMeetsAThinTargetItWouldJumpOver) {
    const ProjectileCase& c = GetParam();
    Journal journal;
    Scene scene;
    GameObject& target = Place(scene, "Target", {10, 0, 0});
    if (c.targetOnKinematicBody) AddBody(target, true);
    AddBox(target, {0.5f, 0.5f, 0.5f});
    Log(target, journal);
    // At 60 u/s it moves 1 unit a frame; sampled at x 0.5, 1.5, ... it never overlaps the target
    // (x 9.75 to 10.25, widened by its radius to 9.7 to 10.3).
    GameObject& shot = Place(scene, "Shot", {0.5f, 0, 0});
    Rigidbody& body = AddBody(shot, true);
    body.SetContinuousDetection(c.continuous);
    AddSphere(shot, 0.05f, c.projectileIsTrigger);
    Log(shot, journal);
    shot.AddComponent<Mover>().velocity = {60, 0, 0};
    // Thirty frames carry the shot from 0.5 to 30.5, far past the target, so a contact that began
    // must also have ended. Being kinematic, the shot is not stopped by it.
    RunFrames(scene, 30);

    // One trigger among the two colliders makes the events trigger events; otherwise they are
    // collision events.
    const std::string kind = c.projectileIsTrigger ? "Trigger" : "Collision";
    EXPECT_EQ(journal.Count("Target", kind + "Enter"), c.hits);
    EXPECT_EQ(journal.Count("Shot", kind + "Enter"), c.hits);
    EXPECT_EQ(journal.Count("Target", kind + "Exit"), c.hits) << "it flew on";
    EXPECT_TRUE(WellFormed(journal));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FastProjectile,
    ::testing::Values(ProjectileCase{"Discrete", false, false, false, 0},
                      ProjectileCase{"ContinuousSolid", true, false, false, 1},
                      ProjectileCase{"ContinuousTrigger", true, true, false, 1},
                      ProjectileCase{"ContinuousAtKinematicTarget", true, false, true, 1}),
    [](const auto& info) { return info.param.name; });

// Runs the same flight twice, switching detection on in one and off in the other. Only the setting
// in force when the shot reaches the target may count, not the one the body was created with.
TEST(FastProjectile, ContinuousDetectionSwitchedInFlightTakesEffectAtOnce) {
    for (const bool on : {true, false}) {
        Journal journal;
        Scene scene;
        GameObject& target = Place(scene, "Target", {10, 0, 0});
        AddBox(target, {0.5f, 0.5f, 0.5f});
        Log(target, journal);
        GameObject& shot = Place(scene, "Shot", {0.5f, 0, 0});
        Rigidbody& body = AddBody(shot, true);
        body.SetContinuousDetection(!on);
        AddSphere(shot, 0.05f);
        shot.AddComponent<Mover>().velocity = {60, 0, 0};
        // Three frames bring the shot to 3.5, and the target's near face is at 9.75. The remaining
        // 27 frames complete the same 30-frame flight as above.
        RunFrames(scene, 3);  // flying, still short of the target
        body.SetContinuousDetection(on);
        RunFrames(scene, 27);
        EXPECT_EQ(journal.Count("Target", "CollisionEnter"), on ? 1 : 0) << "switched " << on;
    }
}

// A fast shot passing a target by an offset: it meets the target when its sphere reaches the
// face it flies along, never when it only passes near, whether it turns in flight or not.
TEST(FastProjectile, AGrazingShotMeetsWhatItReachesAndNothingBeside) {
    struct Case {
        float offset;  // from the target's centre; the face is at 0.25, the shot's radius 0.05
        bool turning;
        int hits;
    };
    // The shot touches the face when its offset is at most 0.25 + 0.05 = 0.30, so 0.29 must hit
    // and 0.31 must miss, by a hundredth of a unit each.
    for (const Case c : {Case{0.29f, false, 1}, Case{0.31f, false, 0}, Case{0.29f, true, 1},
                         Case{0.31f, true, 0}}) {
        Journal journal;
        Scene scene;
        GameObject& target = Place(scene, "Target", {10, 0, 0});
        AddBox(target, {0.5f, 0.5f, 0.5f});
        Log(target, journal);
        GameObject& shot = Place(scene, "Shot", {0.5f, c.offset, 0});
        AddBody(shot, true).SetContinuousDetection(true);
        AddSphere(shot, 0.05f);
        shot.AddComponent<Mover>().velocity = {60, 0, 0};
        // At 900 degrees a second the shot turns 15 degrees a frame. Turning does not change a
        // sphere's reach, so the results must equal those of the straight shots.
        if (c.turning) shot.AddComponent<Spinner>().degreesPerSecond = 900.0f;
        RunFrames(scene, 30);
        EXPECT_EQ(journal.Count("Target", "CollisionEnter"), c.hits)
            << "offset " << c.offset << (c.turning ? ", turning" : "");
    }
}

TEST(FastProjectile, HitsOnlyTheFirstOfTwoTargetsInOneStep) {
    Journal journal;
    Scene scene;
    // Both lie between two samples of the shot's flight (x 9.5 and 10.5): one sweep crosses both.
    for (auto [name, x] : {std::pair{"Front", 9.9f}, std::pair{"Back", 10.2f}}) {
        // Front spans x 9.8 to 10 and Back 10.1 to 10.3. The shot's sphere ends at 9.55 in one
        // sample and begins at 10.45 in the next, so it overlaps neither target at rest and only
        // the sweep between them can find one.
        GameObject& target = Place(scene, name, {x, 0, 0});
        AddBox(target, {0.2f, 0.5f, 0.5f});
        Log(target, journal);
    }
    GameObject& shot = Place(scene, "Shot", {0.5f, 0, 0});
    AddBody(shot, true).SetContinuousDetection(true);
    AddSphere(shot, 0.05f);
    shot.AddComponent<Mover>().velocity = {60, 0, 0};
    RunFrames(scene, 30);
    EXPECT_EQ(journal.Count("Front", "CollisionEnter"), 1);
    // The sweep crosses Back too, but only the earliest hit along it is reported.
    EXPECT_EQ(journal.Count("Back", "CollisionEnter"), 0);
}

}  // namespace
}  // namespace stackfort::physics_test
