// Sphere overlap queries and raycasts.

#include <algorithm>
#include <random>

#include "platform/core/Math.h"
#include "tests/platform/physics/PhysicsTestKit.h"

namespace stackfort::physics_test {
namespace {

// A field of spheres of mixed kinds: static, on kinematic bodies, on weightless dynamic bodies;
// solid and trigger; on layers 0 to 3.
struct SphereField {
    // The position and radius are kept as plain numbers beside the collider, so Touching can
    // measure distances without asking the physics world where anything is.
    struct Placed {
        Collider* collider;
        glm::vec3 position;
        float radius;
    };

    // One generator feeds the whole field, so the same seed and count build the same spheres again
    // within one build of the tests.
    SphereField(Scene& scene, unsigned seed, int count) {
        std::mt19937 random(seed);
        const auto uniform = [&](float low, float high) {
            return std::uniform_real_distribution<float>(low, high)(random);
        };
        for (int i = 0; i < count; ++i) {
            // Braces evaluate their parts from left to right, which fixes the draw order as x, y,
            // z and then, further down, the radius. Function call arguments have no such order,
            // and the field could then differ between compilers.
            const glm::vec3 position{uniform(-15, 15), uniform(-1, 1), uniform(-15, 15)};
            GameObject& object = Place(scene, "S" + std::to_string(i), position);
            object.SetLayer(i % 4);
            // Layer, body kind and trigger flag repeat every 4, 3 and 5 spheres. These share no
            // factor, so any 60 spheres in a row hold each combination once. Sphere 7 is a solid
            // on a kinematic body on layer 3; sphere 10 is a trigger on a kinematic body on layer
            // 2.
            const int kind = i % 3;
            // Kind 0 gets no body and stays static. Gravity would pull the dynamic ones away from
            // the position recorded below, which Touching measures from.
            if (kind > 0) AddBody(object, kind == 1).SetUseGravity(false);
            const float radius = uniform(0.2f, 1.0f);
            Collider& collider = AddSphere(object, radius, i % 5 == 0);
            spheres.push_back({&collider, position, radius});
        }
    }

    // The answer worked out by hand, in creation order.
    std::vector<Collider*> Touching(glm::vec3 centre, float radius, uint32_t mask,
                                    bool triggers) const {
        std::vector<Collider*> found;
        for (const Placed& p : spheres) {
            if (!(mask & PhysicsWorld::LayerBit(p.collider->layer()))) continue;
            if (!triggers && p.collider->isTrigger()) continue;
            // Two spheres touch when their centres are no further apart than the sum of their
            // radii: a query of radius 5 reaches a sphere of radius 0.5 at distance 5.4 but not at
            // 5.6. With a NaN radius the comparison is false for each sphere, so the expected
            // answer is empty.
            if (math::Distance(p.position, centre) <= radius + p.radius) {
                found.push_back(p.collider);
            }
        }
        return found;
    }

    std::vector<Placed> spheres;
};

// Turns colliders into names that can be compared across scenes, where the pointers would differ,
// and that stay valid after a scene is gone.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (const Collider* c : colliders)
        names.push_back(c->gameObject().name());
    return names;
}

// Compares the world's answers with a plain loop over the whole field. Comparing vectors checks
// the order as well, and the loop walks the spheres in the order they were created.
TEST(OverlapSphere, FindsExactlyTheTouchingCollidersInCreationOrder) {
    Scene scene;
    SphereField field(scene, 11, 300);
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    struct Query {
        glm::vec3 centre;
        float radius;
        uint32_t mask;
        bool triggers;
    };
    // In turn: a plain query, a NaN radius, triggers left out, two layers only, a single point,
    // and a centre out of reach. The last is over 35 units from the nearest corner of the field at
    // (15, 15), far more than 5 plus the largest radius of 1.
    const Query queries[] = {
        {{0, 0, 0}, 5, PhysicsWorld::kAllLayers, true},
        {{0, 0, 0}, std::nanf(""), PhysicsWorld::kAllLayers, true},
        {{8, 0, -3}, 6, PhysicsWorld::kAllLayers, false},
        {{-5, 0, 5}, 7, PhysicsWorld::LayerBit(1) | PhysicsWorld::LayerBit(3), true},
        {{3, 0, 3}, 0, PhysicsWorld::kAllLayers, true},
        {{40, 0, 40}, 5, PhysicsWorld::kAllLayers, true},
    };
    std::vector<Collider*> buffer;             // one for every query, holding the answer before
    for (int round = 0; round < 2; ++round) {  // before any step, then after some
        for (const Query& q : queries) {
            const std::vector<Collider*> expected =
                field.Touching(q.centre, q.radius, q.mask, q.triggers);
            EXPECT_EQ(physics.OverlapSphere(q.centre, q.radius, q.mask, q.triggers), expected)
                << "round " << round << ", radius " << q.radius;
            EXPECT_EQ(physics.OverlapSphere(q.centre, q.radius, q.mask, q.triggers), expected)
                << "a repeated query answers the same";
            physics.OverlapSphere(q.centre, q.radius, buffer, q.mask, q.triggers);
            EXPECT_EQ(buffer, expected) << "into a reused buffer, radius " << q.radius;
        }
        RunFrames(scene, 10);
    }
    // Two empty lists would also compare equal, so this makes sure that the field has something to
    // find.
    EXPECT_FALSE(field.Touching({0, 0, 0}, 5, PhysicsWorld::kAllLayers, true).empty());
}

// Callers that search often keep one vector for every query.
TEST(OverlapSphere, FillsTheCallersListWithTheSameAnswerReusingItsMemory) {
    Scene scene;
    SphereField field(scene, 23, 200);
    RunFrames(scene, 2);
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    std::vector<Collider*> found{nullptr, nullptr, nullptr};  // stale entries go first
    const glm::vec3 centres[] = {{0, 0, 0}, {6, 0, -4}, {-8, 0, 8}, {50, 0, 50}, {2, 0, 2}};
    size_t largest = 0;
    for (const glm::vec3& centre : centres) {
        // This first pass lets the list grow as it needs to and checks the filling overload
        // against the one that returns a new list.
        physics.OverlapSphere(centre, 6, found,
                              PhysicsWorld::LayerBit(0) | PhysicsWorld::LayerBit(2));
        EXPECT_EQ(found, physics.OverlapSphere(
                             centre, 6, PhysicsWorld::LayerBit(0) | PhysicsWorld::LayerBit(2)));
        largest = std::max(largest, found.size());
    }
    // The largest answer must exceed the three entries the list began with, or the test would not
    // show it holding a longer answer.
    EXPECT_GT(largest, 3u);
    // With room for the largest answer, refilling needs no new memory. The address is taken after
    // this call because reserve may itself move the contents.
    found.reserve(largest);
    const Collider* const* memory = found.data();
    for (const glm::vec3& centre : centres) {
        physics.OverlapSphere(centre, 6, found,
                              PhysicsWorld::LayerBit(0) | PhysicsWorld::LayerBit(2));
        // The address would change if the query built a new list and moved it into the caller's,
        // even though the contents were right.
        EXPECT_EQ(found.data(), memory) << "the list kept its memory";
    }
    physics.OverlapSphere({0, 0, 0}, -1.0f, found);
    EXPECT_TRUE(found.empty()) << "a bad query empties the list too";
}

// Each run builds its own scene from the same seed, so the colliders may lie at other addresses.
// An order that came from pointer values or from hashing them could differ between the two runs.
TEST(OverlapSphere, TheSameSceneBuiltAgainAnswersInTheSameOrder) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        Scene scene;
        SphereField field(scene, 5, 200);
        RunFrames(scene, 3);
        runs.push_back(Names(scene.System<PhysicsWorld>().OverlapSphere({1, 0, 1}, 8)));
    }
    // A list of one or no entries has no order to get wrong.
    EXPECT_GT(runs[0].size(), 5u);
    EXPECT_EQ(runs[0], runs[1]);
}

// One shape, one query and the expected outcome. The name becomes part of the test's name, so it
// must be unique in the suite and made of letters and digits.
struct ShapeCase {
    std::string name;
    // Runs on an empty scene before it is activated, and must add exactly one collider, since the
    // test expects a count of 1 or 0.
    std::function<void(Scene&)> build;
    glm::vec3 centre;
    float radius;
    bool found;
};

class OverlapShape : public ::testing::TestWithParam<ShapeCase> {};

// The missed cases put the query close to the shape, where a check against a loose bounding box
// could report a hit; the reached cases use the same centre with a larger radius.
TEST_P(OverlapShape, IsTestedAgainstTheShapeNotItsBounds) {
    const ShapeCase& c = GetParam();
    Scene scene;
    c.build(scene);
    scene.Activate();
    EXPECT_EQ(scene.System<PhysicsWorld>().OverlapSphere(c.centre, c.radius).size(),
              c.found ? 1u : 0u);
}

// The face towards (1.3, 0, 1.3) is 1 from the origin and the point is 1.84 away, leaving a gap of
// 0.84: radius 0.5 misses and 0.9 reaches. The point itself lies inside the axis-aligned bounds,
// which extend to 1.41 on X and Z.
void TurnedBox(Scene& scene) {
    GameObject& object = Place(scene, "Box", {0, 0, 0});
    object.transform().SetRotation(math::Euler(0, 45, 0));
    AddBox(object, {2, 2, 2});
}

// The height includes both caps, so the upper cap is centred at y 1. The query at (0, 1.6, 0.7) is
// 0.92 from there, 0.42 from the surface: radius 0.3 misses and 0.5 reaches. The bounds are only
// 0.22 away, so testing those would wrongly report the first.
void UprightCapsule(Scene& scene) {
    auto& capsule = Place(scene, "Capsule", {0, 0, 0}).AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3.0f);
}

// The same capsule and gap of 0.42, laid along X. If the direction were ignored, the upright shape
// would be 1.1 from the query and the reached case would fail.
void LyingCapsule(Scene& scene) {
    auto& capsule = Place(scene, "Capsule", {0, 0, 0}).AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3.0f);
    capsule.SetDirection(CapsuleDirection::X);
}

// The radius becomes 0.5 * 2 = 1, so a query at x 1.4 is 0.4 from the surface: radius 0.3 misses
// and 0.5 reaches.
void ScaledSphere(Scene& scene) {
    GameObject& object = Place(scene, "Sphere", {0, 0, 0});
    object.transform().SetLocalScale({2, 0.5f, 1});  // the largest axis scales a sphere
    AddSphere(object, 0.5f);
}

// The parent's scale has to stretch both the offset and the size of the child's box. Its right
// face ends up at x 5, so a query of radius 0.4 reaches it from 5.3 but not from 5.5.
void OffsetBoxUnderScaledParent(Scene& scene) {
    GameObject& parent = Place(scene, "Parent", {0, 0, 0});
    parent.transform().SetLocalScale({2, 1, 1});
    GameObject& child = scene.CreateObject("Child", &parent.transform());
    AddBox(child, {1, 1, 1}).SetCenter({2, 0, 0});  // centre at x 4, half width 1
}

// Corners of a box turned 45 degrees reach 1.41 along X, its faces only 1 along the diagonal.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlapShape,
    ::testing::Values(
        ShapeCase{"TurnedBoxMissedBesideAFace", TurnedBox, {1.3f, 0, 1.3f}, 0.5f, false},
        ShapeCase{"TurnedBoxReachedAcrossAFace", TurnedBox, {1.3f, 0, 1.3f}, 0.9f, true},
        ShapeCase{"CapsuleMissedBesideItsCap", UprightCapsule, {0, 1.6f, 0.7f}, 0.3f, false},
        ShapeCase{"CapsuleCapReached", UprightCapsule, {0, 1.6f, 0.7f}, 0.5f, true},
        ShapeCase{"LyingCapsuleMissed", LyingCapsule, {1.6f, 0.7f, 0}, 0.3f, false},
        ShapeCase{"LyingCapsuleReached", LyingCapsule, {1.6f, 0.7f, 0}, 0.5f, true},
        ShapeCase{"ScaledSphereMissed", ScaledSphere, {1.4f, 0, 0}, 0.3f, false},
        ShapeCase{"ScaledSphereReached", ScaledSphere, {1.4f, 0, 0}, 0.5f, true},
        ShapeCase{"ScaledOffsetBoxReached", OffsetBoxUnderScaledParent, {5.3f, 0, 0}, 0.4f, true},
        ShapeCase{"ScaledOffsetBoxMissed", OffsetBoxUnderScaledParent, {5.5f, 0, 0}, 0.4f, false}),
    [](const auto& info) { return info.param.name; });

// A body's own off-centre collider moves with it: turned +90 degrees about Y and scaled by 2,
// a centre of (1, 0, 0) sits 2 along -Z from the object.
TEST(OverlapSphere, OffCentreColliderOnAMovingBodyFollowsItsTurnAndScale) {
    for (const bool kinematic : {true, false}) {
        Scene scene;
        GameObject& cart = Place(scene, "Cart", {0, 0, 0});
        cart.transform().SetRotation(math::Euler(0, 90, 0));
        cart.transform().SetLocalScale({2, 2, 2});
        AddBody(cart, kinematic).SetUseGravity(false);
        // Scaled by 2, the box is 2 wide and spans z -1 to -3 relative to the cart.
        AddBox(cart, {1, 1, 1}).SetCenter({1, 0, 0});
        // Mover writes the transform directly, so the dynamic cart is also moved by code and not
        // by a velocity of its own.
        cart.AddComponent<Mover>().velocity = {3, 0, 0};
        PhysicsWorld& physics = scene.System<PhysicsWorld>();
        for (int frame = 0; frame < 30; ++frame) {
            scene.Step(kFrame);
            // Read after the step, so that the queries follow the cart to where this frame left
            // it.
            const glm::vec3 at = cart.transform().position();
            EXPECT_EQ(physics.OverlapSphere(at + glm::vec3(0, 0, -2), 0.1f).size(), 1u)
                << (kinematic ? "kinematic" : "dynamic") << ", frame " << frame;
            // The far face is at -3, a gap of 0.3 from this centre. A box that kept its unscaled
            // size would end at -2.5 and be missed.
            EXPECT_EQ(physics.OverlapSphere(at + glm::vec3(0, 0, -3.3f), 0.4f).size(), 1u);
            EXPECT_TRUE(physics.OverlapSphere(at, 0.5f).empty()) << "its own origin is clear";
        }
        // 30 frames at 3 units a second cover about 1.5 units. Without this check a cart that
        // never moved would pass the loop.
        EXPECT_GT(cart.transform().position().x, 1.0f);
    }
}

// A and B meet at x 0.5, so one small query there touches both, and each can then be taken out in
// its own way: A by disabling the component, B by deactivating the object.
TEST(OverlapSphere, SkipsDisabledAndInactiveCollidersAndBadQueries) {
    Scene scene;
    GameObject& a = Place(scene, "A", {0, 0, 0});
    Collider& collider = AddSphere(a, 0.5f);
    GameObject& b = Place(scene, "B", {1, 0, 0});
    AddSphere(b, 0.5f);
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    EXPECT_EQ(Names(physics.OverlapSphere({0.5f, 0, 0}, 0.2f)),
              (std::vector<std::string>{"A", "B"}));
    collider.SetEnabled(false);
    b.SetActive(false);
    EXPECT_TRUE(physics.OverlapSphere({0.5f, 0, 0}, 0.2f).empty());
    // Enabling A again must bring back A alone, as B's object is still inactive.
    collider.SetEnabled(true);
    EXPECT_EQ(Names(physics.OverlapSphere({0.5f, 0, 0}, 0.2f)), (std::vector<std::string>{"A"}));
    // A is enabled again and sits right at this centre, so the empty answers come from the bad
    // radius and not from an empty spot.
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, -1.0f).empty());
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, std::nanf("")).empty());
}

TEST(OverlapSphere, FollowsMovedStaticsAndShovedBodies) {
    Scene scene;
    // The scene is activated while still empty, so what follows is added to a running scene.
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    GameObject& post = Place(scene, "Post", {0, 0, 0});
    AddBox(post, {1, 1, 1});
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u) << "found before any step";

    // Writing the transform does not change query answers by itself; they follow after
    // SyncTransforms or after a step, and both ways are tried below.
    post.transform().SetPosition({10, 0, 0});
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u) << "as of the last step";
    physics.SyncTransforms();
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 0.1f).empty());
    EXPECT_EQ(physics.OverlapSphere({10, 0, 0}, 0.1f).size(), 1u);
    post.transform().SetPosition({20, 0, 0});
    RunFrames(scene, 2);
    EXPECT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f).size(), 1u);

    GameObject& ball = Place(scene, "Ball", {0, 20, 0});
    AddBody(ball, false).SetUseGravity(false);
    AddSphere(ball, 0.25f);
    // Shoved by a fast kinematic body, it goes where no prediction from its own velocity says.
    GameObject& plough = Place(scene, "Plough", {-3, 20, 0});
    AddBody(plough, true);
    AddBox(plough, {1, 1, 1});
    // At 30 units a second the plough covers half a unit each frame. It starts 2.25 short of the
    // ball and is near x 7 after 20 frames, so the ball ahead of it must be past 5.
    plough.AddComponent<Mover>().velocity = {30, 0, 0};
    for (int frame = 0; frame < 20; ++frame) {
        scene.Step(kFrame);
        // The query reaches a collider at most 0.26 off the ball's transform, so one lagging a
        // frame behind at the plough's speed, 0.5 units, would be missed. Exactly one result also
        // means that the plough does not cover the ball's centre.
        ASSERT_EQ(physics.OverlapSphere(ball.transform().position(), 0.01f).size(), 1u)
            << "frame " << frame;
    }
    EXPECT_GT(ball.transform().position().x, 5.0f) << "it was shoved";
}

// Queries between steps see bodies moved by code once the transforms are synced, whatever kind
// of collider they carry; what stayed put is still found where it is.
TEST(OverlapSphere, SyncTransformsBringsEveryMovedBodyAlong) {
    struct Case {
        const char* name;
        bool kinematic;
        bool trigger;
    };
    const Case cases[] = {{"kinematic with a solid", true, false},
                          {"kinematic with a trigger", true, true},
                          {"dynamic with a solid", false, false},
                          {"dynamic with a trigger", false, true}};
    for (const Case& c : cases) {
        Scene scene;
        PhysicsWorld& physics = scene.System<PhysicsWorld>();
        GameObject& mover = Place(scene, "Mover", {0, 0, 0});
        AddBody(mover, c.kinematic).SetUseGravity(false);
        AddSphere(mover, 0.5f, c.trigger);
        GameObject& stayer = Place(scene, "Stayer", {5, 0, 0});
        AddBody(stayer, c.kinematic).SetUseGravity(false);
        AddSphere(stayer, 0.5f, c.trigger);
        // The steps come before the moves, so the positions checked below can reach the queries
        // only through SyncTransforms.
        RunFrames(scene, 3);

        // Two moves with no step between them show that syncing works repeatedly and not just once
        // after a step.
        for (const glm::vec3 to : {glm::vec3(-20, 0, 0), glm::vec3(-40, 0, 0)}) {
            mover.transform().SetPosition(to);
            physics.SyncTransforms();
            EXPECT_EQ(Names(physics.OverlapSphere(to, 0.1f)), std::vector<std::string>{"Mover"})
                << c.name << " at " << to.x;
            // This is the place just left: x 0 after the first move and x -20 after the second. A
            // stale entry there would still be found.
            EXPECT_TRUE(physics.OverlapSphere(to + glm::vec3(20, 0, 0), 0.1f).empty())
                << c.name << " left " << to.x + 20;
            EXPECT_EQ(physics.OverlapSphere({5, 0, 0}, 0.1f).size(), 1u) << c.name;
        }
    }
}

// ---- Raycast ----

TEST(Raycast, ReportsTheNearestAcceptedHit) {
    Scene scene;
    GameObject& near = Place(scene, "Near", {5, 0, 0});
    near.SetLayer(1);
    AddBox(near, {1, 1, 1}, true);
    GameObject& far = Place(scene, "Far", {10, 0, 0});
    far.SetLayer(2);
    AddBox(far, {1, 1, 1});
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();

    struct Case {
        std::string name;
        uint32_t mask;
        bool triggers;
        float maxDistance;
        std::string hit;  // empty: no hit
        float distance;
    };
    // The boxes are 1 wide, so their faces towards the ray are at 4.5 and 9.5. Near is a trigger
    // on layer 1 and Far a solid on layer 2, so either the mask or the trigger flag can rule out
    // Near. A reach of 4 ends short of both.
    const Case cases[] = {
        {"Nearest", PhysicsWorld::kAllLayers, true, 100, "Near", 4.5f},
        {"MaskSkipsNear", PhysicsWorld::LayerBit(2), true, 100, "Far", 9.5f},
        {"TriggersSkipped", PhysicsWorld::kAllLayers, false, 100, "Far", 9.5f},
        {"TooShort", PhysicsWorld::kAllLayers, true, 4, "", 0},
        {"NoLayer", PhysicsWorld::LayerBit(3), true, 100, "", 0},
    };
    for (const Case& c : cases) {
        // The direction has length 2 on purpose: distances must still come out in world units.
        // Counted in multiples of the direction, Near would be reported at 2.25 and not 4.5.
        auto hit = physics.Raycast({0, 0, 0}, {2, 0, 0}, c.maxDistance, c.mask, c.triggers);
        if (c.hit.empty()) {
            EXPECT_FALSE(hit) << c.name;
            continue;
        }
        // An assertion that ends the test here, because the lines below read through the result.
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->collider->gameObject().name(), c.hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(glm::distance(hit->point, glm::vec3(c.distance, 0, 0)), 0.0f, 1e-3f);
        // The normal points out of the struck face, back towards the start of the ray.
        EXPECT_NEAR(glm::distance(hit->normal, glm::vec3(-1, 0, 0)), 0.0f, 1e-3f);
    }
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 0}, 100)) << "no direction, no ray";
}

// The turret has no body of its own and hangs below the tank's. A hit on its sphere must name
// Turret, not the object that carries the body.
TEST(Raycast, NamesTheColliderOfABodyThatWasHit) {
    Scene scene;
    GameObject& tank = Place(scene, "Tank", {0, 0, 0});
    AddBody(tank, true);
    AddBox(tank, {2, 1, 2});
    GameObject& turret = scene.CreateObject("Turret", &tank.transform());
    turret.transform().SetLocalPosition({0, 1, 0});
    AddSphere(turret, 0.5f);
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();

    // The hull spans y -0.5 to 0.5 and the turret's sphere y 0.5 to 1.5, so a ray at y 0 meets
    // just the hull and one at y 1 just the turret.
    auto hull = physics.Raycast({-5, 0, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->collider->gameObject().name(), "Tank");
    auto top = physics.Raycast({-5, 1, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->collider->gameObject().name(), "Turret");
    EXPECT_NEAR(top->distance, 4.5f, 1e-3f);
}

// The origin lies inside both the solid box and the trigger shell. Counting them would give a
// distance of 0, or 1 and 3 where the ray leaves them; the expected 5 is the near side of the
// sphere at z 6 with radius 1.
TEST(Raycast, StartingInsideAColliderSeesPastIt) {
    Scene scene;
    AddBox(Place(scene, "Box", {0, 0, 0}), {2, 2, 2});
    AddSphere(Place(scene, "Shell", {0, 0, 0}), 3.0f, true);
    AddSphere(Place(scene, "Ahead", {0, 0, 6}), 1.0f);
    scene.Activate();
    auto hit = scene.System<PhysicsWorld>().Raycast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Ahead");
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
}

}  // namespace
}  // namespace stackfort::physics_test
