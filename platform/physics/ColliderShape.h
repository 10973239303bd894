#pragma once

#include <string>

#include <glm/vec3.hpp>

namespace stackfort {

// The geometry of one collider in its own space, centred on its origin: what the physics world
// builds its shapes from and what exact overlap tests run against.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };

    Kind kind = Kind::Box;
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere, capsule
    float height = 2.0f;          // capsule, end to end (caps included)
    int axis = 1;                 // capsule: 0 X, 1 Y, 2 Z

    // Smallest dimension a built shape gets; degenerate sizes are raised to it.
    static constexpr float kMinimumSize = 1e-3f;

    // The shape under a transform's (lossy) scale: boxes scale per axis, spheres by the largest
    // axis, capsules lengthwise by their axis and in girth by the larger of the other two.
    ColliderShape Scaled(glm::vec3 scale) const;

    // Sizes below kMinimumSize, negative or not finite are raised to a usable shape. Returns the
    // reason when something had to change, empty when the shape was fine.
    std::string Sanitize();

    // Distance between the end-cap centres of a capsule.
    float SegmentLength() const;

    // Exact test against a sphere whose centre is given in the shape's own space, where boxes
    // are axis-aligned and capsules lie on an axis; touching counts.
    bool OverlapsSphere(glm::vec3 localCentre, float sphereRadius) const;
};

}  // namespace stackfort
