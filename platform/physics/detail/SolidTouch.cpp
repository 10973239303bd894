#include "platform/physics/detail/SolidTouch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace stackfort {

namespace {

bool IsRound(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

// A sphere or capsule as Bullet's convex tests see it: a segment (a point for a sphere) grown
// by a radius.
struct Round {
    btVector3 from;
    btVector3 to;
    btScalar radius;
};

Round RoundOf(const btCollisionShape& shape, const btTransform& at) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const auto& sphere = static_cast<const btSphereShape&>(shape);
        return {at.getOrigin(), at.getOrigin(), sphere.getRadius()};
    }
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    const btVector3 half = at.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
    return {at.getOrigin() - half, at.getOrigin() + half, capsule.getRadius()};
}

btScalar Clamp01(btScalar t) {
    return std::clamp(t, btScalar(0), btScalar(1));
}

// Squared distance between segments p1-q1 and p2-q2 (closest points by their parameters,
// clamped to the segments; either may be a point).
btScalar SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                                 const btVector3& q2) {
    const btVector3 d1 = q1 - p1;
    const btVector3 d2 = q2 - p2;
    const btVector3 r = p1 - p2;
    const btScalar a = d1.dot(d1);
    const btScalar e = d2.dot(d2);
    const btScalar f = d2.dot(r);
    btScalar s = 0;
    btScalar t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.dot(r);
    if (a <= SIMD_EPSILON) {
        t = Clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = Clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denominator = a * e - b * b;  // 0 when parallel: any s will do
            s = denominator > 0 ? Clamp01((b * f - c * e) / denominator) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

btScalar PointBoxDistance2(const btVector3& point, const btVector3& half) {
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar outside = std::max(std::abs(point[i]) - half[i], btScalar(0));
        sum += outside * outside;
    }
    return sum;
}

// Squared distance between the segment from + t along, t in [0, 1], and the box [-half, half].
// Between the points where the segment crosses a face's plane the squared distance is one
// quadratic in t, whose least value on the piece is exact; the least over the pieces is the
// answer.
btScalar SegmentBoxDistance2(const btVector3& from, const btVector3& along, const btVector3& half) {
    std::array<btScalar, 8> breaks{0, 1};
    size_t count = 2;
    for (int i = 0; i < 3; ++i) {
        if (along[i] == 0) continue;
        for (const btScalar side : {-half[i], half[i]}) {
            const btScalar t = (side - from[i]) / along[i];
            if (!(t > 0 && t < 1)) continue;
            size_t at = count++;  // kept in order: at most six go in
            for (; breaks[at - 1] > t; --at)
                breaks[at] = breaks[at - 1];
            breaks[at] = t;
        }
    }
    btScalar best = PointBoxDistance2(from, half);
    for (size_t k = 0; k + 1 < count; ++k) {
        const btScalar low = breaks[k];
        const btScalar high = breaks[k + 1];
        const btScalar middle = 0.5f * (low + high);
        btScalar slope = 0;
        btScalar curvature = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = from[i] + along[i] * middle;
            if (std::abs(x) <= half[i]) continue;  // inside the slab along this axis
            const btScalar face = x > 0 ? half[i] : -half[i];
            slope += along[i] * (from[i] - face);
            curvature += along[i] * along[i];
        }
        const btScalar t = curvature > 0 ? std::clamp(-slope / curvature, low, high) : low;
        best = std::min(best, PointBoxDistance2(from + along * t, half));
    }
    return best;
}

btScalar RoundBoxDistance(const Round& round, const btBoxShape& box, const btTransform& at) {
    const btVector3 from = at.invXform(round.from);
    const btVector3 along = at.invXform(round.to) - from;
    const btScalar core = SegmentBoxDistance2(from, along, box.getHalfExtentsWithoutMargin());
    return std::sqrt(core) - round.radius - box.getMargin();
}

}  // namespace

bool SolidTouch::Handles(const btCollisionShape& a, const btCollisionShape& b) {
    const int typeA = a.getShapeType();
    const int typeB = b.getShapeType();
    if (IsRound(typeA)) return IsRound(typeB) || typeB == BOX_SHAPE_PROXYTYPE;
    return typeA == BOX_SHAPE_PROXYTYPE && IsRound(typeB);
}

btScalar SolidTouch::Distance(const btCollisionShape& a, const btTransform& at,
                              const btCollisionShape& b, const btTransform& bt) {
    if (!IsRound(a.getShapeType())) {
        return RoundBoxDistance(RoundOf(b, bt), static_cast<const btBoxShape&>(a), at);
    }
    const Round first = RoundOf(a, at);
    if (!IsRound(b.getShapeType())) {
        return RoundBoxDistance(first, static_cast<const btBoxShape&>(b), bt);
    }
    const Round second = RoundOf(b, bt);
    const btScalar core = SegmentSegmentDistance2(first.from, first.to, second.from, second.to);
    return std::sqrt(core) - first.radius - second.radius;
}

// Bullet's compound algorithms test a child only where its bounds meet the other side's, in the
// compound's space (its tree of children) and in the world; a contact within the threshold
// whose bounds are apart is never looked for.
bool SolidTouch::BoundsMeet(const Leaf& a, const btTransform& poseA, const Leaf& b,
                            const btTransform& poseB) {
    btVector3 minA, maxA, minB, maxB;
    if (a.local && b.local) {
        a.shape->getAabb(*a.local, minA, maxA);
        btVector3 childMin, childMax;
        b.shape->getAabb(*b.local, childMin, childMax);
        btTransformAabb(childMin, childMax, 0, a.object->inverse() * *b.object, minB, maxB);
        if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) return false;
    } else if (a.local || b.local) {
        const Leaf& child = a.local ? a : b;
        const Leaf& other = a.local ? b : a;
        child.shape->getAabb(*child.local, minA, maxA);
        other.shape->getAabb(child.object->inverse() * *other.object, minB, maxB);
        if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) return false;
    } else {
        return true;  // two shapes of their own: no bounds tested but the objects'
    }
    a.shape->getAabb(poseA, minA, maxA);
    b.shape->getAabb(poseB, minB, maxB);
    return TestAabbAgainstAabb2(minA, maxA, minB, maxB);
}

bool SolidTouch::Touch(const Leaf& a, const Leaf& b, btScalar threshold) {
    const btTransform poseA = a.local ? *a.object * *a.local : *a.object;
    const btTransform poseB = b.local ? *b.object * *b.local : *b.object;
    const btScalar distance = Distance(*a.shape, poseA, *b.shape, poseB);
    const int typeA = a.shape->getShapeType();
    const int typeB = b.shape->getShapeType();
    // Two spheres touch only overlapping; two capsules keep a point only strictly within.
    bool within = distance <= threshold;
    if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE) {
        within = distance <= 0;
    } else if (typeA == CAPSULE_SHAPE_PROXYTYPE && typeB == CAPSULE_SHAPE_PROXYTYPE) {
        within = distance < threshold;
    }
    // Most pairs are apart: the bounds, dearer, only for those within.
    return within && BoundsMeet(a, poseA, b, poseB);
}

btScalar SolidTouch::ShapeThreshold(const btCollisionShape& shape) {
    return shape.getContactBreakingThreshold(gContactBreakingThreshold);
}

btScalar SolidTouch::BreakingThreshold(btScalar a, btScalar b,
                                       const btCollisionDispatcher& dispatcher) {
    if (!(dispatcher.getDispatcherFlags() &
          btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)) {
        return gContactBreakingThreshold;
    }
    return std::min(a, b);
}

}  // namespace stackfort
