// The closed-form touch test of solid pairs against Bullet's own narrow phase: the same shapes,
// built as the physics world builds them, placed just inside and outside the breaking
// threshold, must touch exactly when Bullet keeps a contact point within it.

#include "platform/physics/detail/SolidTouch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace stackfort {
namespace {

enum class Kind { Sphere, CapsuleX, CapsuleY, CapsuleZ, Box };

// As the physics world builds its leaf shapes: a box's margin stays small beside a small box.
std::unique_ptr<btConvexShape> MakeShape(Kind kind, float size) {
    switch (kind) {
        case Kind::Sphere:
            return std::make_unique<btSphereShape>(size);
        case Kind::CapsuleX:
            return std::make_unique<btCapsuleShapeX>(size, 2.5f * size);
        case Kind::CapsuleY:
            return std::make_unique<btCapsuleShape>(size, 2.0f * size);
        case Kind::CapsuleZ:
            return std::make_unique<btCapsuleShapeZ>(size, 0.5f * size);
        case Kind::Box: {
            const btVector3 half(size, 0.4f * size, 1.7f * size);
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(box->getMargin(), 0.2f * 0.4f * size));
            return box;
        }
    }
    return nullptr;
}

// One side of a pair: a leaf of its own (a static collider) or the one child of a kinematic
// body's compound.
struct Side {
    std::unique_ptr<btConvexShape> leaf;
    std::unique_ptr<btCompoundShape> compound;
    btTransform local = btTransform::getIdentity();
    btCollisionObject object;

    Side(Kind kind, float size, bool body, const btTransform& pose, const btTransform& childPose)
        : leaf(MakeShape(kind, size)) {
        if (body) {
            local = childPose;
            compound = std::make_unique<btCompoundShape>();
            compound->addChildShape(local, leaf.get());
            object.setCollisionShape(compound.get());
            object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            object.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            object.setCollisionShape(leaf.get());
            object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            object.forceActivationState(ISLAND_SLEEPING);
        }
        object.setWorldTransform(pose);
    }
    SolidTouch::Leaf AsLeaf() const {
        return {leaf.get(), &object.getWorldTransform(), compound ? &local : nullptr};
    }
};

// Bullet's own path: its broadphase, dispatcher and algorithms, and the points kept within the
// manifold's threshold.
class BulletVerdict {
public:
    BulletVerdict()
        : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &configuration_) {}

    bool Touch(Side& first, Side& second) {
        world_.addCollisionObject(&first.object);
        world_.addCollisionObject(&second.object);
        world_.performDiscreteCollisionDetection();
        bool touching = false;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            const btPersistentManifold& manifold = *dispatcher_.getManifoldByIndexInternal(i);
            for (int p = 0; p < manifold.getNumContacts(); ++p) {
                touching = touching || manifold.getContactPoint(p).getDistance() <=
                                           manifold.getContactBreakingThreshold();
            }
        }
        world_.removeCollisionObject(&second.object);
        world_.removeCollisionObject(&first.object);
        return touching;
    }
    const btCollisionDispatcher& dispatcher() const { return dispatcher_; }

private:
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
};

btScalar Threshold(const Side& a, const Side& b, const btCollisionDispatcher& dispatcher) {
    return SolidTouch::BreakingThreshold(SolidTouch::ShapeThreshold(*a.object.getCollisionShape()),
                                         SolidTouch::ShapeThreshold(*b.object.getCollisionShape()),
                                         dispatcher);
}

btTransform Turned(float yaw, float pitch, const btVector3& at) {
    btQuaternion rotation;
    rotation.setEulerZYX(0.0f, yaw, pitch);
    return btTransform(rotation, at);
}

struct Placed {
    std::string name;
    Kind kindA;
    bool bodyA;
    btTransform poseA;
    Kind kindB;
    bool bodyB;
    btTransform poseB;
};

struct Verdicts {
    bool ours;
    bool bullet;
    btScalar gap;  // SolidTouch's distance less the threshold
};

Verdicts Judge(BulletVerdict& bullet, const Placed& c,
               const btTransform& childA = btTransform::getIdentity(),
               const btTransform& childB = btTransform::getIdentity()) {
    Side a(c.kindA, 0.5f, c.bodyA, c.poseA, childA);
    Side b(c.kindB, 1.0f, c.bodyB, c.poseB, childB);
    const btScalar threshold = Threshold(a, b, bullet.dispatcher());
    const btTransform worldA = c.bodyA ? c.poseA * childA : c.poseA;
    const btTransform worldB = c.bodyB ? c.poseB * childB : c.poseB;
    const btScalar distance = SolidTouch::Distance(*a.leaf, worldA, *b.leaf, worldB);
    const bool ours = SolidTouch::Touch(a.AsLeaf(), b.AsLeaf(), threshold);
    return {ours, bullet.Touch(a, b), distance - threshold};
}

TEST(SolidTouch, HandlesRoundShapesWithEachOtherAndWithBoxesButNotTwoBoxes) {
    const btSphereShape sphere(1.0f);
    const btCapsuleShapeZ capsule(1.0f, 1.0f);
    const btBoxShape box(btVector3(1, 1, 1));
    EXPECT_TRUE(SolidTouch::Handles(sphere, capsule));
    EXPECT_TRUE(SolidTouch::Handles(capsule, capsule));
    EXPECT_TRUE(SolidTouch::Handles(box, sphere));
    EXPECT_TRUE(SolidTouch::Handles(capsule, box));
    EXPECT_FALSE(SolidTouch::Handles(box, box));
}

// Named placements where the rule shows: the threshold of the pair (about 0.0245 for the
// capsule of radius 0.5 on its body against the bigger shape), the bounds Bullet tests children
// by, the box's rounded corners, and two spheres that touch only overlapping.
TEST(SolidTouch, AgreesWithBulletOnPlacementsThatShowTheRule) {
    const float r = std::sqrt(0.5f);
    struct Case {
        Placed placed;
        bool touches;
    };
    const btTransform atZero = btTransform::getIdentity();
    const std::vector<Case> cases = {
        // Crossing capsules: an X capsule turned across the diagonal an upright one lies on,
        // 0.01 and 0.04 apart.
        {{"CrossingCapsulesInside", Kind::CapsuleX, true,
          Turned(0.785398f, 0, btVector3(r, 0, r) * 1.51f), Kind::CapsuleY, false, atZero},
         true},
        {{"CrossingCapsulesOutside", Kind::CapsuleX, true,
          Turned(0.785398f, 0, btVector3(r, 0, r) * 1.54f), Kind::CapsuleY, false, atZero},
         false},
        // Parallel upright capsules along a diagonal, their bounds overlapping: 0.01 and 0.04.
        {{"ParallelCapsulesInside", Kind::CapsuleY, true,
          btTransform(btQuaternion::getIdentity(), btVector3(r, 0, r) * 1.51f), Kind::CapsuleY,
          false, atZero},
         true},
        {{"ParallelCapsulesOutside", Kind::CapsuleY, true,
          btTransform(btQuaternion::getIdentity(), btVector3(r, 0, r) * 1.54f), Kind::CapsuleY,
          false, atZero},
         false},
        // Side by side on one axis, 0.01 apart: their bounds are apart, so Bullet never looks.
        {{"ParallelCapsulesBoundsApart", Kind::CapsuleY, true,
          btTransform(btQuaternion::getIdentity(), btVector3(1.51f, 0, 0)), Kind::CapsuleY, false,
          atZero},
         false},
        // A sphere 0.01 beside the upright capsule on a body turned by 45 degrees: in the
        // body's space the capsule's bounds overlap the sphere's, in the world they are apart.
        {{"TurnedBodyBoundsApartInTheWorld", Kind::Sphere, true,
          Turned(0.785398f, 0, btVector3(1.51f, 0, 0)), Kind::CapsuleY, false, atZero},
         false},
        // Spheres 0.01 apart: Bullet's sphere pair wants them overlapping.
        {{"SpheresJustApart", Kind::Sphere, true,
          btTransform(btQuaternion::getIdentity(), btVector3(r, 0, r) * 1.51f), Kind::Sphere, false,
          atZero},
         false},
        {{"SpheresJustOverlapping", Kind::Sphere, true,
          btTransform(btQuaternion::getIdentity(), btVector3(r, 0, r) * 1.49f), Kind::Sphere, false,
          atZero},
         true},
        // A sphere by a turned box's face (half height 0.4 along the turned Y), 0.01 and 0.04
        // off; the pair's threshold is about 0.0173.
        {{"SphereByTurnedBoxFaceInside", Kind::Sphere, true,
          btTransform(btQuaternion::getIdentity(),
                      Turned(0, 0.5f, btVector3(0, 0, 0)) * btVector3(0, 0.91f, 0)),
          Kind::Box, false, Turned(0, 0.5f, btVector3(0, 0, 0))},
         true},
        {{"SphereByTurnedBoxFaceOutside", Kind::Sphere, true,
          btTransform(btQuaternion::getIdentity(),
                      Turned(0, 0.5f, btVector3(0, 0, 0)) * btVector3(0, 0.94f, 0)),
          Kind::Box, false, Turned(0, 0.5f, btVector3(0, 0, 0))},
         false},
        // 0.01 off a box's corner along its diagonal: within the threshold of the square corner,
        // but 0.039 from the corner as Bullet rounds it by the margin (0.04).
        {{"SphereOffARoundedCorner", Kind::Sphere, true,
          btTransform(btQuaternion::getIdentity(),
                      btVector3(1.0f, 0.4f, 1.7f) + btVector3(1, 1, 1).normalized() * 0.51f),
          Kind::Box, false, atZero},
         false},
        // 0.002 off a box's upright edge along the diagonal, 0.0186 from it as rounded: a body
        // turned so that the diagonal is along its Z sees the box's bounds in its own space
        // start beyond its capsule's, and Bullet does not look.
        {{"UnturnedBodyByABoxEdge", Kind::CapsuleY, true,
          btTransform(btQuaternion::getIdentity(),
                      btVector3(1.0f, 0, 1.7f) + btVector3(r, 0, r) * 0.502f),
          Kind::Box, false, atZero},
         true},
        {{"TurnedBodyByABoxEdge", Kind::CapsuleY, true,
          Turned(0.785398f, 0, btVector3(1.0f, 0, 1.7f) + btVector3(r, 0, r) * 0.502f), Kind::Box,
          false, atZero},
         false},
    };
    BulletVerdict bullet;
    for (const Case& c : cases) {
        const Verdicts v = Judge(bullet, c.placed);
        EXPECT_EQ(v.bullet, c.touches) << c.placed.name << " (Bullet)";
        EXPECT_EQ(v.ours, c.touches) << c.placed.name << " gap " << v.gap;
    }
}

// Random turned shapes of every handled kind, on bodies or static, each placed along a random
// direction at a gap drawn around the threshold (found by bisection on the distance): both must
// agree wherever the gap is not within rounding of the threshold.
TEST(SolidTouch, AgreesWithBulletOnRandomPlacementsAroundTheThreshold) {
    std::mt19937 random(20261225);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const std::vector<Kind> kinds = {Kind::Sphere, Kind::CapsuleX, Kind::CapsuleY, Kind::CapsuleZ,
                                     Kind::Box};
    BulletVerdict bullet;
    int compared = 0;
    int touching = 0;
    int apart = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const Kind kindA = kinds[trial % 4];  // the mover is round
        const Kind kindB = kinds[(trial / 4) % kinds.size()];
        const bool bodyB = trial % 3 == 0;
        const btTransform poseB =
            Turned(unit(random) * 3.14f, unit(random) * 1.5f, btVector3(0, 0, 0));
        const btTransform childA =
            Turned(unit(random) * 3.14f, unit(random) * 1.5f,
                   btVector3(unit(random), unit(random), unit(random)) * 0.3f);
        const btTransform childB = bodyB ? Turned(unit(random), unit(random),
                                                  btVector3(unit(random), 0, unit(random)) * 0.2f)
                                         : btTransform::getIdentity();
        const btTransform turnA =
            Turned(unit(random) * 3.14f, unit(random) * 1.5f, btVector3(0, 0, 0));
        const btVector3 direction =
            btVector3(unit(random), unit(random), unit(random)).normalized();
        const float aim = 0.06f * unit(random);  // wanted distance less the threshold
        // The distance grows along the direction once the shapes part: bisect for the gap.
        float low = 0.0f;
        float high = 8.0f;
        Verdicts v{};
        for (int step = 0; step < 30; ++step) {
            const float middle = 0.5f * (low + high);
            const Placed placed{
                "",    kindA, true, btTransform(turnA.getRotation(), direction * middle),
                kindB, bodyB, poseB};
            Side a(kindA, 0.5f, true, placed.poseA, childA);
            Side b(kindB, 1.0f, bodyB, poseB, childB);
            const btScalar threshold = Threshold(a, b, bullet.dispatcher());
            const btScalar distance = SolidTouch::Distance(*a.leaf, placed.poseA * childA, *b.leaf,
                                                           bodyB ? poseB * childB : poseB);
            (distance - threshold < aim ? low : high) = middle;
        }
        const Placed placed{"",    kindA, true, btTransform(turnA.getRotation(), direction * low),
                            kindB, bodyB, poseB};
        v = Judge(bullet, placed, childA, childB);
        if (std::abs(v.gap) < 1e-4f) continue;  // at the threshold, within rounding
        ++compared;
        (v.bullet ? touching : apart) += 1;
        EXPECT_EQ(v.ours, v.bullet) << "trial " << trial << " gap " << v.gap;
    }
    // The draw must really test both answers, most placements away from the threshold.
    EXPECT_GT(compared, 3600);
    EXPECT_GT(touching, 600);
    EXPECT_GT(apart, 600);
}

}  // namespace
}  // namespace stackfort
