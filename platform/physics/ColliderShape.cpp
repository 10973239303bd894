/*
 * Scales, repairs and tests the plain geometry of a collider. Scaled returns a copy and leaves the
 * original alone, while Sanitize changes the shape in place and reports why. OverlapsSphere finds
 * the point of the box or capsule core nearest to the sphere's centre and compares squared
 * distances, which avoids a square root.
 */
#include "platform/physics/ColliderShape.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace stackfort {

namespace {

// The remainder wraps around the three axes: axis 1 compares components 2 and 0. The axis must be
// 0 to 2.
float OtherAxesMax(glm::vec3 v, int axis) {
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    return std::max(v[a], v[b]);
}

// Replaces a bad size, appending why to `reason`.
float UsableSize(float value, const char* what, std::string& reason) {
    // The finite check comes first because infinity would pass the size comparison.
    if (std::isfinite(value) && value >= ColliderShape::kMinimumSize) return value;
    if (!reason.empty()) reason += "; ";
    reason += fmt::format("{} {} is not a positive size, using {}", what, value,
                          ColliderShape::kMinimumSize);
    return ColliderShape::kMinimumSize;
}

glm::vec3 ClosestPointOnBox(glm::vec3 local, glm::vec3 halfExtents) {
    return glm::clamp(local, -halfExtents, halfExtents);
}

glm::vec3 ClosestPointOnSegment(glm::vec3 point, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // A capsule no longer than its two caps has both ends at one point; returning it avoids
    // dividing by zero.
    if (lengthSquared <= 0.0f) return a;
    const float t = std::clamp(glm::dot(point - a, ab) / lengthSquared, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

ColliderShape ColliderShape::Scaled(glm::vec3 scale) const {
    // A mirrored object has negative scale, which must not produce negative sizes.
    const glm::vec3 s = glm::abs(scale);
    ColliderShape scaled = *this;
    switch (kind) {
        case Kind::Box:
            scaled.halfExtents = halfExtents * s;
            break;
        case Kind::Sphere:
            scaled.radius = radius * std::max({s.x, s.y, s.z});
            break;
        case Kind::Capsule:
            // A capsule of radius 0.5 and height 2 along Y under scale (2, 3, 1) gets radius 1 and
            // height 6.
            scaled.radius = radius * OtherAxesMax(s, axis);
            scaled.height = height * s[axis];
            break;
    }
    return scaled;
}

std::string ColliderShape::Sanitize() {
    std::string reason;
    switch (kind) {
        case Kind::Box:
            halfExtents.x = UsableSize(halfExtents.x, "half width", reason);
            halfExtents.y = UsableSize(halfExtents.y, "half height", reason);
            halfExtents.z = UsableSize(halfExtents.z, "half depth", reason);
            break;
        case Kind::Sphere:
            radius = UsableSize(radius, "radius", reason);
            break;
        case Kind::Capsule:
            radius = UsableSize(radius, "radius", reason);
            // A height from zero up is kept even below the minimum, since SegmentLength then gives
            // 0 and the capsule acts as a sphere.
            if (!std::isfinite(height) || height < 0.0f) {
                height = UsableSize(height, "height", reason);
            }
            if (axis < 0 || axis > 2) {
                if (!reason.empty()) reason += "; ";
                reason += fmt::format("direction {} is not 0, 1 or 2, using 1 (Y)", axis);
                axis = 1;
            }
            break;
    }
    return reason;
}

float ColliderShape::SegmentLength() const {
    return std::max(height - 2.0f * radius, 0.0f);
}

bool ColliderShape::OverlapsSphere(glm::vec3 local, float sphereRadius) const {
    switch (kind) {
        case Kind::Box: {
            // A centre inside the box is its own closest point, so the offset is zero and the test
            // passes.
            const glm::vec3 offset = local - ClosestPointOnBox(local, halfExtents);
            return glm::dot(offset, offset) <= sphereRadius * sphereRadius;
        }
        case Kind::Sphere: {
            const float reach = radius + sphereRadius;
            return glm::dot(local, local) <= reach * reach;
        }
        case Kind::Capsule: {
            glm::vec3 end{0.0f};
            end[axis] = 0.5f * SegmentLength();
            const glm::vec3 offset = local - ClosestPointOnSegment(local, -end, end);
            const float reach = radius + sphereRadius;
            return glm::dot(offset, offset) <= reach * reach;
        }
    }
    return false;
}

}  // namespace stackfort
