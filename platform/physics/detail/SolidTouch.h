#pragma once

// Private to the physics world. Whether two solid leaf shapes touch, worked out in closed form
// but decided as Bullet's narrow phase decides it, for the pairs no solver acts on: there its
// contact points are only looked at, never kept, and building them costs most of the step.

#include <btBulletCollisionCommon.h>

namespace stackfort {

class SolidTouch {
public:
    // A leaf shape where Bullet has it: a child of the object's compound (local is its pose
    // there) or the object's own shape (local null).
    struct Leaf {
        const btCollisionShape* shape;
        const btTransform* object;
        const btTransform* local;
    };

    // The pairs worked out here: spheres and capsules with each other and with boxes.
    static bool Handles(const btCollisionShape& a, const btCollisionShape& b);

    // Whether Bullet would find a contact point of the pair within its breaking threshold: the
    // bounds its compound algorithms test the children by overlap, and the gap as it measures it
    // (a box rounded by its margin) is within the threshold, or none for two spheres. `a` is on
    // the pair's first object: Bullet tests two compounds' children in the first one's space.
    static bool Touch(const Leaf& a, const Leaf& b, btScalar threshold);

    // The gap between two handled shapes, a box's edges and corners rounded by its margin as
    // Bullet's convex tests see them; at most 0 when they overlap (not the depth).
    static btScalar Distance(const btCollisionShape& a, const btTransform& at,
                             const btCollisionShape& b, const btTransform& bt);

    // An object's share of the breaking threshold of its pairs' manifolds, by its (top) shape:
    // the same for all its pairs, so it is worked out once.
    static btScalar ShapeThreshold(const btCollisionShape& shape);
    // The threshold of a pair's contact manifold from the two objects' shares, as Bullet's
    // dispatcher works it out.
    static btScalar BreakingThreshold(btScalar a, btScalar b,
                                      const btCollisionDispatcher& dispatcher);

private:
    static bool BoundsMeet(const Leaf& a, const btTransform& poseA, const Leaf& b,
                           const btTransform& poseB);
};

}  // namespace stackfort
