// Trigger and collision callbacks: sequences, leaving the world, layers, robustness.

#include <functional>
#include <random>

#include "platform/core/Math.h"
#include "tests/platform/physics/PhysicsTestKit.h"

namespace stackfort::physics_test {
namespace {

using Phases = std::vector<std::string>;

Phases Story(const std::string& kind) {
    return {kind + "Enter", kind + "Stay", kind + "Exit",
            kind + "Enter", kind + "Stay", kind + "Exit"};
}

// ---- Enter / stay / exit ----

struct SequenceCase {
    std::string name;
    bool zoneIsTrigger;
    bool zoneOnKinematicBody;
    bool moverIsTrigger;
    std::string kind;  // which callbacks both sides hear
};

class ContactSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ContactSequence, BothSidesHearEnterStaysExitOnEachPass) {
    const SequenceCase& c = GetParam();
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    if (c.zoneOnKinematicBody) AddBody(zone, true);
    AddBox(zone, {2, 2, 2}, c.zoneIsTrigger);
    Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {-4, 0, 0});
    AddBody(mover, true);
    AddSphere(mover, 0.5f, c.moverIsTrigger);
    Log(mover, journal);
    Mover& motion = mover.AddComponent<Mover>();

    motion.velocity = {4, 0, 0};  // through the zone and out
    RunFrames(scene, 120);
    motion.velocity = {-4, 0, 0};  // and back again
    RunFrames(scene, 120);

    EXPECT_EQ(journal.Folded("Zone", "Mover"), Story(c.kind));
    EXPECT_EQ(journal.Folded("Mover", "Zone"), Story(c.kind));
    // Inside for 3 units at 4 u/s: 0.75 s, the Enter's step and 37 more of 0.02 s, per pass.
    EXPECT_NEAR(journal.Count("Zone", c.kind + "Stay"), 2 * 37, 2);
    EXPECT_EQ(journal.Count("Zone", c.kind + "Stay"), journal.Count("Mover", c.kind + "Stay"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ContactSequence,
    ::testing::Values(SequenceCase{"StaticTriggerZone", true, false, false, "Trigger"},
                      SequenceCase{"StaticSolidBlock", false, false, false, "Collision"},
                      SequenceCase{"TriggerMoverThroughSolidBlock", false, false, true, "Trigger"},
                      SequenceCase{"ZoneCarriedByKinematicBody", true, true, false, "Trigger"},
                      SequenceCase{"SolidOnKinematicBody", false, true, false, "Collision"}),
    [](const auto& info) { return info.param.name; });

TEST(TriggerOverlap, IsTheShapesOverlapNotTheirBounds) {
    struct Case {
        float offset;  // of the mover's path in Y and Z from the zone's centre
        bool touches;
    };
    // Sphere zone of radius 1, mover radius 0.3: the bounds overlap up to an offset of 1.3, the
    // spheres only while sqrt(2) * offset < 1.3, below about 0.919.
    for (const Case c : {Case{0.95f, false}, Case{0.85f, true}}) {
        Journal journal;
        Scene scene;
        GameObject& zone = Place(scene, "Zone", {0, 0, 0});
        AddSphere(zone, 1.0f, true);
        Log(zone, journal);
        GameObject& mover = Place(scene, "Mover", {-3, c.offset, c.offset});
        AddBody(mover, true);
        AddSphere(mover, 0.3f);
        mover.AddComponent<Mover>().velocity = {3, 0, 0};
        RunFrames(scene, 120);
        EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), c.touches ? 1 : 0)
            << "offset " << c.offset;
    }
}

// A trigger touches what its shape overlaps, whatever the shapes and whoever carries them: a
// turned box reaches less far along a diagonal than its bounds, a capsule's cap is round.
struct OverlapCase {
    std::string name;
    std::function<void(Scene&, Journal&)> build;  // a "Zone" that logs, and what it may touch
    bool touches;
};

class TriggerShapes : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(TriggerShapes, TouchExactlyWhenTheShapesOverlap) {
    Journal journal;
    Scene scene;
    GetParam().build(scene, journal);
    RunFrames(scene, 3);
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), GetParam().touches ? 1 : 0);
    EXPECT_TRUE(WellFormed(journal));
}

// A sphere trigger on a kinematic body beside a box of half size 1 turned 45 degrees: its face
// is 0.838 from (1.3, 0, 1.3), its bounds reach past that point.
auto SphereByTurnedBox(float radius) {
    return [radius](Scene& scene, Journal& journal) {
        GameObject& box = Place(scene, "Box", {0, 0, 0});
        box.transform().SetRotation(math::Euler(0, 45, 0));
        AddBox(box, {2, 2, 2});
        GameObject& zone = Place(scene, "Zone", {1.3f, 0, 1.3f});
        AddBody(zone, true);
        AddSphere(zone, radius, true);
        Log(zone, journal);
    };
}

// A sphere trigger by the cap of an upright capsule (radius 0.5, height 3) on a weightless
// dynamic body: 0.422 from (0, 1.6, 0.7).
auto SphereByCapsuleCap(float radius) {
    return [radius](Scene& scene, Journal& journal) {
        GameObject& pillar = Place(scene, "Pillar", {0, 0, 0});
        AddBody(pillar, false).SetUseGravity(false);
        auto& capsule = pillar.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.5f);
        capsule.SetHeight(3.0f);
        GameObject& zone = Place(scene, "Zone", {0, 1.6f, 0.7f});
        AddSphere(zone, radius, true);
        Log(zone, journal);
    };
}

// A box trigger (half size 0.5) on a kinematic body and a static sphere of radius 0.5.
auto BoxBySphere(float distance) {
    return [distance](Scene& scene, Journal& journal) {
        GameObject& ball = Place(scene, "Ball", {distance, 0, 0});
        AddSphere(ball, 0.5f);
        GameObject& zone = Place(scene, "Zone", {0, 0, 0});
        AddBody(zone, true);
        AddBox(zone, {1, 1, 1}, true);
        Log(zone, journal);
    };
}

// A box trigger (half size 0.5, on a kinematic body) by the turned box: no sphere on either
// side. Its corner nearest the turned box's face is 0.13 short of it, or 0.08 into it.
auto BoxByTurnedBox(float at) {
    return [at](Scene& scene, Journal& journal) {
        GameObject& box = Place(scene, "Box", {0, 0, 0});
        box.transform().SetRotation(math::Euler(0, 45, 0));
        AddBox(box, {2, 2, 2});
        GameObject& zone = Place(scene, "Zone", {at, 0, at});
        AddBody(zone, true);
        AddBox(zone, {1, 1, 1}, true);
        Log(zone, journal);
    };
}

// Two sphere triggers of radius 0.5 on kinematic bodies, the second a child of its body.
auto SphereBySphere(float distance) {
    return [distance](Scene& scene, Journal& journal) {
        GameObject& other = Place(scene, "Other", {0, 0, 0});
        AddBody(other, true);
        GameObject& child = scene.CreateObject("Child", &other.transform());
        AddSphere(child, 0.5f, true);
        GameObject& zone = Place(scene, "Zone", {distance, 0, 0});
        AddBody(zone, true);
        AddSphere(zone, 0.5f, true);
        Log(zone, journal);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerShapes,
    ::testing::Values(OverlapCase{"SphereMissesATurnedBoxWithinItsBounds", SphereByTurnedBox(0.8f),
                                  false},
                      OverlapCase{"SphereReachesATurnedBoxFace", SphereByTurnedBox(0.9f), true},
                      OverlapCase{"SphereMissesACapsuleCap", SphereByCapsuleCap(0.4f), false},
                      OverlapCase{"SphereReachesACapsuleCap", SphereByCapsuleCap(0.45f), true},
                      OverlapCase{"BoxMissesASphere", BoxBySphere(1.05f), false},
                      OverlapCase{"BoxReachesASphere", BoxBySphere(0.95f), true},
                      OverlapCase{"BoxMissesATurnedBox", BoxByTurnedBox(1.3f), false},
                      OverlapCase{"BoxReachesATurnedBox", BoxByTurnedBox(1.15f), true},
                      OverlapCase{"SphereMissesASphere", SphereBySphere(1.02f), false},
                      OverlapCase{"SphereReachesASphere", SphereBySphere(0.98f), true}),
    [](const auto& info) { return info.param.name; });

TEST(SolidContact, DynamicBodyLandsStaysAndLeavesWhenLifted) {
    Journal journal;
    Scene scene;
    GameObject& ground = Place(scene, "Ground", {0, -0.5f, 0});
    AddBox(ground, {20, 1, 20});
    Log(ground, journal);
    GameObject& ball = Place(scene, "Ball", {0, 2, 0});
    AddBody(ball, false);
    AddSphere(ball, 0.5f);
    Log(ball, journal);

    RunFrames(scene, 90);  // falls 1.5 m in about 0.55 s, then rests
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(journal.Folded("Ground", "Ball"), (Phases{"CollisionEnter", "CollisionStay"}));
    const int stays = journal.Count("Ball", "CollisionStay");
    EXPECT_GT(stays, 10) << "resting contact stays every step";

    ball.transform().SetPosition({0, 3, 0});  // code lifts it: a teleport
    RunFrames(scene, 5);
    EXPECT_EQ(journal.Folded("Ball", "Ground"),
              (Phases{"CollisionEnter", "CollisionStay", "CollisionExit"}));
    RunFrames(scene, 90);
    EXPECT_EQ(journal.Folded("Ball", "Ground"),
              (Phases{"CollisionEnter", "CollisionStay", "CollisionExit", "CollisionEnter",
                      "CollisionStay"}));
}

// A capsule (radius 0.5, height 2) on a kinematic body by the face of a static box of size 2
// turned 45 degrees, at a gap from it: a solid pair touches within Bullet's breaking threshold,
// here the capsule's, about 0.0245.
TEST(SolidContact, AKinematicBodyTouchesAStaticBoxWithinTheBreakingThreshold) {
    struct Case {
        float gap;
        bool touches;
    };
    for (const Case c : {Case{-0.1f, true}, Case{0.015f, true}, Case{0.035f, false}}) {
        Journal journal;
        Scene scene;
        GameObject& box = Place(scene, "Box", {0, 0, 0});
        box.transform().SetRotation(math::Euler(0, 45, 0));
        AddBox(box, {2, 2, 2});
        Log(box, journal);
        const glm::vec3 face = box.transform().rotation() * glm::vec3(1, 0, 0);
        GameObject& unit = Place(scene, "Unit", face * (1.5f + c.gap));
        AddBody(unit, true);
        unit.AddComponent<CapsuleCollider>();
        RunFrames(scene, 3);
        const Phases expected = c.touches ? Phases{"CollisionEnter", "CollisionStay"} : Phases{};
        EXPECT_EQ(journal.Folded("Box", "Unit"), expected) << "gap " << c.gap;
    }
}

// Each solid part of a kinematic body meets a static collider by its own layer.
TEST(SolidContact, OnlyThePartsOfABodyWhoseLayerMeetsTouch) {
    Journal journal;
    Scene scene;
    scene.System<PhysicsWorld>().SetLayerCollision(0, 5, false);
    GameObject& wall = Place(scene, "Wall", {0, 0, 0});
    AddBox(wall, {2, 2, 2});
    Log(wall, journal);
    GameObject& unit = Place(scene, "Unit", {1.2f, 0, 0});
    AddBody(unit, true);
    GameObject& hull = scene.CreateObject("Hull", &unit.transform());
    AddSphere(hull, 0.5f);
    GameObject& ghost = scene.CreateObject("Ghost", &unit.transform());
    ghost.SetLayer(5);
    AddSphere(ghost, 0.5f);
    RunFrames(scene, 3);
    EXPECT_EQ(journal.Folded("Wall", "Hull"), (Phases{"CollisionEnter", "CollisionStay"}));
    EXPECT_EQ(journal.Count("Wall", "CollisionEnter"), 1);
}

// Steps with kinematic and static objects only leave out islands and the solver: a dynamic
// body that comes later must still land and rest, and the kinematic walker go on meeting it.
TEST(SolidContact, ADynamicBodyJoiningAWorldOfKinematicOnesLandsAndIsMet) {
    Journal journal;
    Scene scene;
    GameObject& ground = Place(scene, "Ground", {0, -0.5f, 0});
    AddBox(ground, {20, 1, 20});
    Log(ground, journal);
    GameObject& walker = Place(scene, "Walker", {-6, 0.5f, 0});
    AddBody(walker, true);
    AddSphere(walker, 0.5f);
    Log(walker, journal);
    RunFrames(scene, 30);

    GameObject& ball = Place(scene, "Ball", {0, 2, 0});
    AddBody(ball, false);
    AddSphere(ball, 0.5f);
    Log(ball, journal);
    RunFrames(scene, 90);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(journal.Folded("Ball", "Ground"), (Phases{"CollisionEnter", "CollisionStay"}));

    walker.AddComponent<Mover>().velocity = {4, 0, 0};  // walks through where the ball rests
    RunFrames(scene, 90);
    EXPECT_EQ(journal.Folded("Walker", "Ball").front(), "CollisionEnter");
    EXPECT_GT(ball.transform().position().x, 0.5f) << "the kinematic walker pushed it aside";
}

// A trigger off its centre on a turned, scaled kinematic body moves with the body as it turns
// and walks: it meets the small ball where its centre is carried, not where it sat at first.
TEST(TriggerZone, AnOffCentreZoneOnATurnedScaledBodyIsWhereTheBodyCarriesIt) {
    Journal journal;
    Scene scene;
    // Centre (1, 0, 0) scaled by 2, the body turned 90 degrees about Y and moved to (0, 0, 5):
    // the zone's centre is at (0, 0, 3).
    GameObject& carried = Place(scene, "Carried", {0, 0, 3});
    AddSphere(carried, 0.1f);
    GameObject& first = Place(scene, "First", {2, 0, 0});
    AddSphere(first, 0.1f);
    GameObject& unit = Place(scene, "Unit", {0, 0, 0});
    unit.transform().SetLocalScale({2, 2, 2});
    AddBody(unit, true);
    auto& zone = AddSphere(unit, 0.4f, true);
    zone.SetCenter({1, 0, 0});
    Log(unit, journal);
    RunFrames(scene, 5);
    EXPECT_EQ(journal.Count("Unit", "TriggerEnter"), 1) << "at first it holds First";
    unit.transform().SetRotation(math::Euler(0, 90, 0));
    unit.transform().SetPosition({0, 0, 5});
    RunFrames(scene, 5);
    EXPECT_EQ(journal.Folded("Unit", "First"),
              (Phases{"TriggerEnter", "TriggerStay", "TriggerExit"}));
    EXPECT_EQ(journal.Folded("Unit", "Carried"), (Phases{"TriggerEnter", "TriggerStay"}));
}

TEST(TriggerZone, TwoObjectsInsideEachGetTheirOwnSequence) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    // Both inside for 1 s; B follows A by 0.5 s.
    for (auto [name, start] : {std::pair{"A", -3.0f}, std::pair{"B", -4.5f}}) {
        GameObject& mover = Place(scene, name, {start, 0, 0});
        AddBody(mover, true);
        AddSphere(mover, 0.5f);
        mover.AddComponent<Mover>().velocity = {3, 0, 0};
    }
    RunFrames(scene, 180);

    const Phases story{"TriggerEnter", "TriggerStay", "TriggerExit"};
    EXPECT_EQ(journal.Folded("Zone", "A"), story);
    EXPECT_EQ(journal.Folded("Zone", "B"), story);
    const auto at = [&](const std::string& phase, const std::string& other) {
        for (size_t i = 0; i < journal.heard.size(); ++i) {
            if (journal.heard[i].phase == phase && journal.heard[i].other == other) return i;
        }
        return journal.heard.size();
    };
    EXPECT_LT(at("TriggerEnter", "A"), at("TriggerEnter", "B"));
    EXPECT_LT(at("TriggerEnter", "B"), at("TriggerExit", "A")) << "both were inside together";
    EXPECT_LT(at("TriggerExit", "A"), at("TriggerExit", "B"));
}

// ---- Leaving the world while inside ----

enum class Leave { Deactivate, DisableCollider, DestroyObject, DestroyCollider };

struct LeaveCase {
    std::string name;
    Leave how;
    bool exitAtOnce;      // delivered inside the call, not at the end of the frame
    bool moverHearsExit;  // its own object is still active
    bool canComeBack;
};

class LeavingInside : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeavingInside, GivesOneExitToWhoRemains) {
    const LeaveCase& c = GetParam();
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    AddBody(mover, true);
    SphereCollider& collider = AddSphere(mover, 0.5f);
    Log(mover, journal);
    RunFrames(scene, 10);
    ASSERT_EQ(journal.Folded("Zone", "Mover"), (Phases{"TriggerEnter", "TriggerStay"}));

    switch (c.how) {
        case Leave::Deactivate:
            mover.SetActive(false);
            break;
        case Leave::DisableCollider:
            collider.SetEnabled(false);
            break;
        case Leave::DestroyObject:
            scene.Destroy(mover);
            break;
        case Leave::DestroyCollider:
            scene.Destroy(collider);
            break;
    }
    EXPECT_EQ(journal.Count("Zone", "TriggerExit"), c.exitAtOnce ? 1 : 0);
    RunFrames(scene, 10);
    EXPECT_EQ(journal.Folded("Zone", "Mover"),
              (Phases{"TriggerEnter", "TriggerStay", "TriggerExit"}));
    EXPECT_EQ(journal.Count("Zone", "TriggerExit"), 1);
    const Phases moverHeard = c.moverHearsExit
                                  ? Phases{"TriggerEnter", "TriggerStay", "TriggerExit"}
                                  : Phases{"TriggerEnter", "TriggerStay"};
    EXPECT_EQ(journal.Folded("Mover", "Zone"), moverHeard);
    EXPECT_EQ(scene.System<PhysicsWorld>().contactCount(), 0u);
    EXPECT_EQ(scene.System<PhysicsWorld>().colliderCount(), 1u) << "only the zone's is left";

    if (!c.canComeBack) return;
    if (c.how == Leave::Deactivate) mover.SetActive(true);
    if (c.how == Leave::DisableCollider) collider.SetEnabled(true);
    RunFrames(scene, 5);
    EXPECT_EQ(journal.Folded("Zone", "Mover"), (Phases{"TriggerEnter", "TriggerStay", "TriggerExit",
                                                       "TriggerEnter", "TriggerStay"}));
    EXPECT_TRUE(WellFormed(journal));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingInside,
    ::testing::Values(LeaveCase{"DeactivateObject", Leave::Deactivate, true, false, true},
                      LeaveCase{"DisableCollider", Leave::DisableCollider, true, true, true},
                      LeaveCase{"DestroyObject", Leave::DestroyObject, false, false, false},
                      LeaveCase{"DestroyColliderOnly", Leave::DestroyCollider, false, true, false}),
    [](const auto& info) { return info.param.name; });

TEST(LeavingInside, ExitOfAColliderOnAChildReachesTheBodyObjectToo) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    GameObject& unit = Place(scene, "Unit", {0, 0, 0});
    AddBody(unit, true);
    Log(unit, journal);
    GameObject& hull = scene.CreateObject("Hull", &unit.transform());
    SphereCollider& collider = AddSphere(hull, 0.5f);
    Log(hull, journal);
    RunFrames(scene, 5);
    collider.SetEnabled(false);
    EXPECT_EQ(journal.Folded("Hull", "Zone"),
              (Phases{"TriggerEnter", "TriggerStay", "TriggerExit"}));
    EXPECT_EQ(journal.Folded("Unit", "Zone"),
              (Phases{"TriggerEnter", "TriggerStay", "TriggerExit"}))
        << "the body's object hears of its child's colliders";
}

// A chain of touching bodies (each touches only its neighbours) loses its middle: exactly the
// pairs of the destroyed end, the rest go on, and new pairs form over the freed places.
TEST(LeavingInside, DestroyingPartOfAChainEndsOnlyItsOwnPairs) {
    Journal journal;
    Scene scene;
    std::vector<GameObject*> links;
    for (int i = 0; i < 12; ++i) {
        GameObject& link = Place(scene, "L" + std::to_string(i), {0.6f * i, 0, 0});
        AddBody(link, true);
        AddSphere(link, 0.5f, i % 2 == 0);
        Log(link, journal);
        links.push_back(&link);
    }
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    RunFrames(scene, 3);
    ASSERT_EQ(physics.contactCount(), 11u);

    for (int i = 3; i <= 5; ++i)
        scene.Destroy(*links[i]);
    RunFrames(scene, 5);
    EXPECT_EQ(physics.contactCount(), 7u);
    EXPECT_EQ(journal.Count("L2", "TriggerExit") + journal.Count("L2", "CollisionExit"), 1);
    EXPECT_EQ(journal.Count("L6", "TriggerExit") + journal.Count("L6", "CollisionExit"), 1);
    EXPECT_EQ(journal.Folded("L7", "L8"), (Phases{"TriggerEnter", "TriggerStay"}));

    links[2]->transform().SetPosition({3.0f, 0, 0});  // next to L6 at 3.6
    for (int i = 12; i < 16; ++i) {
        GameObject& link = Place(scene, "L" + std::to_string(i), {0.6f * i, 0, 0});
        AddBody(link, true);
        AddSphere(link, 0.5f, true);
    }
    RunFrames(scene, 3);
    EXPECT_EQ(physics.contactCount(), 7u - 1u + 1u + 4u) << "2 left 1 and met 6; 4 new links";
    EXPECT_TRUE(WellFormed(journal));
}

// ---- Layers ----

struct LayerCase {
    std::string name;
    int moverLayer;
    int zoneLayer;
    std::pair<int, int> ignored;
    bool meet;
};

class LayerFiltering : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerFiltering, IgnoredPairsNeverTrigger) {
    const LayerCase& c = GetParam();
    Journal journal;
    Scene scene;
    scene.System<PhysicsWorld>().SetLayerCollision(c.ignored.first, c.ignored.second, false);
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    zone.SetLayer(c.zoneLayer);
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    mover.SetLayer(c.moverLayer);
    AddBody(mover, true);
    AddSphere(mover, 0.5f);
    Log(mover, journal);
    RunFrames(scene, 10);
    EXPECT_EQ(journal.Count("Zone", "TriggerEnter"), c.meet ? 1 : 0);
    EXPECT_EQ(journal.Count("Mover", "TriggerEnter"), c.meet ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LayerFiltering,
                         ::testing::Values(LayerCase{"IgnoredAsGiven", 1, 2, {1, 2}, false},
                                           LayerCase{
                                               "IgnoredTheOtherWayRound", 1, 2, {2, 1}, false},
                                           LayerCase{"SidesSwapped", 2, 1, {1, 2}, false},
                                           LayerCase{"SameLayerIgnored", 3, 3, {3, 3}, false},
                                           LayerCase{"OtherPairIgnored", 1, 2, {1, 1}, true},
                                           LayerCase{"HighestLayer", 31, 0, {0, 31}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(LayerFiltering, IgnoredSolidsPassThroughEachOther) {
    for (const bool ignored : {false, true}) {
        Journal journal;
        Scene scene;
        scene.System<PhysicsWorld>().SetLayerCollision(1, 2, !ignored);
        GameObject& ground = Place(scene, "Ground", {0, -0.5f, 0});
        ground.SetLayer(1);
        AddBox(ground, {20, 1, 20});
        Log(ground, journal);
        GameObject& crate = Place(scene, "Crate", {0, 1, 0});
        crate.SetLayer(2);
        AddBody(crate, false);
        AddBox(crate, {1, 1, 1});
        RunFrames(scene, 90);
        const float y = crate.transform().position().y;
        if (ignored) {
            EXPECT_LT(y, -2.0f) << "no collision response for an ignored pair";
            EXPECT_EQ(journal.size(), 0u);
        } else {
            EXPECT_NEAR(y, 0.5f, 0.05f);
            EXPECT_EQ(journal.Count("Ground", "CollisionEnter"), 1);
        }
    }
}

// A logged trigger zone on layer 0 with a kinematic mover inside it, five frames on; layer 5
// ignores layer 0.
struct MoverInZone {
    GameObject& zone;
    GameObject& mover;
};
MoverInZone PlaceMoverInZone(Scene& scene, Journal& journal) {
    scene.System<PhysicsWorld>().SetLayerCollision(0, 5, false);
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    AddBody(mover, true);
    AddSphere(mover, 0.5f);
    RunFrames(scene, 5);
    return {zone, mover};
}

TEST(LayerFiltering, ChangingALayerOrTheMatrixWhileInsideEndsAndRestartsTheContact) {
    Journal journal;
    Scene scene;
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    const auto [zone, mover] = PlaceMoverInZone(scene, journal);

    mover.SetLayer(5);
    RunFrames(scene, 5);
    mover.SetLayer(0);
    RunFrames(scene, 5);
    physics.SetLayerCollision(0, 0, false);
    RunFrames(scene, 5);
    physics.SetLayerCollision(0, 0, true);
    RunFrames(scene, 5);
    const Phases passes{"TriggerEnter", "TriggerStay", "TriggerExit",  "TriggerEnter",
                        "TriggerStay",  "TriggerExit", "TriggerEnter", "TriggerStay"};
    EXPECT_EQ(journal.Folded("Zone", "Mover"), passes);
}

// A static zone moved to a layer the mover ignores ends the contact, and back starts it anew.
TEST(LayerFiltering, MovingAStaticTriggerToAnIgnoredLayerEndsAndRestartsTheContact) {
    Journal journal;
    Scene scene;
    const auto [zone, mover] = PlaceMoverInZone(scene, journal);

    zone.SetLayer(5);
    RunFrames(scene, 5);
    zone.SetLayer(0);
    RunFrames(scene, 5);
    const Phases passes{"TriggerEnter", "TriggerStay", "TriggerExit", "TriggerEnter",
                        "TriggerStay"};
    EXPECT_EQ(journal.Folded("Zone", "Mover"), passes);
}

// ---- Robust delivery ----

// Objects none of whose components listen are passed over; a listener that joins later, or was
// disabled when the contact began, still hears the rest of it.
struct LateListenerCase {
    const char* name;
    bool enableLater;  // present but disabled from the start, rather than added later
};

class LateListener : public ::testing::TestWithParam<LateListenerCase> {};

TEST_P(LateListener, HearsTheContactFromWhenItListens) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    ContactLog* log = GetParam().enableLater ? &Log(zone, journal) : nullptr;
    if (log) log->SetEnabled(false);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    AddBody(mover, true);
    AddSphere(mover, 0.5f);
    RunFrames(scene, 5);
    if (log) {
        log->SetEnabled(true);
    } else {
        Log(zone, journal);
    }
    RunFrames(scene, 3);
    mover.transform().SetPosition({10, 0, 0});
    RunFrames(scene, 2);
    EXPECT_EQ(journal.Folded("Zone", "Mover"), (Phases{"TriggerStay", "TriggerExit"}));
}

INSTANTIATE_TEST_SUITE_P(Listeners, LateListener,
                         ::testing::Values(LateListenerCase{"AddedLater", false},
                                           LateListenerCase{"EnabledLater", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallbackDelivery, CallbacksMayDeactivateDestroyAndCreateObjects) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {4, 4, 4}, true);
    ContactLog& zoneLog = Log(zone, journal);
    std::vector<GameObject*> movers;
    for (const char* name : {"M1", "M2", "M3"}) {
        GameObject& mover = Place(scene, name, {0, 0, 0});
        AddBody(mover, true);
        AddSphere(mover, 0.5f);
        Log(mover, journal);
        movers.push_back(&mover);
    }
    bool acted = false;
    zoneLog.hook = [&](const std::string& phase, Collider& other) {
        if (acted || phase != "TriggerEnter" || other.gameObject().name() != "M1") return;
        acted = true;
        movers[1]->SetActive(false);  // before its own Enter went out
        scene.Destroy(*movers[2]);    // still here until the end of the frame
        GameObject& late = Place(scene, "M4", {0, 0, 0});
        AddBody(late, true);
        AddSphere(late, 0.5f);
        Log(late, journal);
    };
    RunFrames(scene, 10);

    EXPECT_TRUE(WellFormed(journal));
    EXPECT_EQ(journal.Folded("Zone", "M1"), (Phases{"TriggerEnter", "TriggerStay"}));
    EXPECT_EQ(journal.Folded("M1", "Zone"), (Phases{"TriggerEnter", "TriggerStay"}));
    EXPECT_TRUE(journal.Folded("Zone", "M2").empty()) << "it left before it was announced";
    EXPECT_EQ(journal.Folded("Zone", "M3"), (Phases{"TriggerEnter", "TriggerExit"}));
    EXPECT_TRUE(journal.Folded("M3", "Zone").empty()) << "an object being destroyed hears nothing";
    EXPECT_EQ(journal.Folded("Zone", "M4"), (Phases{"TriggerEnter", "TriggerStay"}));
    EXPECT_EQ(journal.Folded("M4", "Zone"), (Phases{"TriggerEnter", "TriggerStay"}));
}

TEST(CallbackDelivery, AnEnterHandlerThatDisablesTheOtherLetsItHearEnterThenExit) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    ContactLog& zoneLog = Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    AddBody(mover, true);
    AddSphere(mover, 0.5f);
    Log(mover, journal);
    zoneLog.hook = [&](const std::string& phase, Collider& other) {
        if (phase == "TriggerEnter") other.SetEnabled(false);
    };
    RunFrames(scene, 5);
    EXPECT_EQ(journal.Folded("Zone", "Mover"), (Phases{"TriggerEnter", "TriggerExit"}));
    EXPECT_EQ(journal.Folded("Mover", "Zone"), (Phases{"TriggerEnter", "TriggerExit"}));
    EXPECT_TRUE(WellFormed(journal));
}

// Movers wander over a few zones while they are switched off and on, re-layered, turned into
// triggers and back, destroyed and replaced at random; every story must stay well formed, and
// switching every collider off at the end must close every story that is still open.
TEST(CallbackDelivery, RandomChurnKeepsEveryStoryWellFormed) {
    Journal journal;
    Scene scene;
    scene.System<PhysicsWorld>().SetLayerCollision(0, 1, false);
    std::mt19937 random(7);
    const auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (int z = 0; z < 3; ++z) {
        GameObject& zone = Place(scene, "Zone" + std::to_string(z), {z * 4.0f - 4.0f, 0, 0});
        AddBox(zone, {3, 3, 3}, true);
        Log(zone, journal);
    }
    int created = 0;
    std::vector<GameObject*> movers;
    const auto spawn = [&] {
        GameObject& mover = Place(scene, "M" + std::to_string(created++),
                                  {uniform(-7, 7), uniform(-1, 1), uniform(-1, 1)});
        AddBody(mover, true);
        AddSphere(mover, 0.5f, uniform(0, 1) < 0.3f);
        Log(mover, journal);
        mover.AddComponent<Mover>().velocity = {uniform(-6, 6), 0, 0};
        movers.push_back(&mover);
    };
    for (int i = 0; i < 12; ++i)
        spawn();

    for (int frame = 0; frame < 600; ++frame) {
        GameObject& mover =
            *movers[std::uniform_int_distribution<size_t>(0, movers.size() - 1)(random)];
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
            case 0:
                mover.SetActive(!mover.activeSelf());
                break;
            case 1: {
                auto* collider = mover.GetComponent<Collider>();
                collider->SetEnabled(!collider->enabled());
                break;
            }
            case 2:
                mover.SetLayer(1 - mover.layer());
                break;
            case 3:
                std::erase(movers, &mover);
                scene.Destroy(mover);
                spawn();
                break;
            case 4: {
                auto* collider = mover.GetComponent<Collider>();
                collider->SetTrigger(!collider->isTrigger());
                break;
            }
            default: {
                Mover* motion = mover.GetComponent<Mover>();
                if (std::abs(mover.transform().position().x) > 7) motion->velocity *= -1.0f;
                break;
            }
        }
        scene.Step(kFrame);
        if (frame % 30 == 29) {
            ASSERT_TRUE(WellFormed(journal)) << "by frame " << frame;
        }
    }
    EXPECT_GT(journal.Count("Zone1", "TriggerEnter"), 10) << "the churn must actually touch";

    for (GameObject* mover : movers) {
        mover->SetActive(true);
        mover->GetComponent<Collider>()->SetEnabled(true);
    }
    RunFrames(scene, 2);
    for (GameObject* mover : movers)
        mover->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_TRUE(WellFormed(journal));
    EXPECT_EQ(scene.System<PhysicsWorld>().contactCount(), 0u);
    EXPECT_EQ(Stories(journal).Open(), std::vector<std::string>{});
}

// ---- Time ----

TEST(TimeScale, ZeroMeansNoStepsAndNoCallbacks) {
    Journal journal;
    Scene scene;
    GameObject& zone = Place(scene, "Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    Log(zone, journal);
    GameObject& mover = Place(scene, "Mover", {0, 0, 0});
    AddBody(mover, true);
    AddSphere(mover, 0.5f);
    GameObject& ball = Place(scene, "Ball", {5, 5, 0});
    AddBody(ball, false);
    AddSphere(ball, 0.5f);
    RunFrames(scene, 5);
    const size_t heard = journal.size();
    const glm::vec3 ballAt = ball.transform().position();

    scene.time().timeScale = 0.0f;
    RunFrames(scene, 30);
    EXPECT_EQ(journal.size(), heard) << "no Stays while time stands still";
    EXPECT_EQ(ball.transform().position(), ballAt);

    scene.time().timeScale = 1.0f;
    RunFrames(scene, 5);
    EXPECT_GT(journal.size(), heard);
    EXPECT_LT(ball.transform().position().y, ballAt.y);
}

}  // namespace
}  // namespace stackfort::physics_test
