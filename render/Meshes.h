#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace stackfort {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

// Triangles wound counter-clockwise seen from outside.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// The primitive meshes, each centred on the origin and filling the unit cube [-0.5, 0.5]^3, so
// an object's size is its scale. Faces of boxes and caps are flat; round sides are smooth.
namespace meshes {

MeshData Box();
MeshData Cylinder(int segments);
MeshData Sphere(int segments, int rings);
// Diameter 1 and total height `height` (at least 1: the two half spheres), along Y.
MeshData Capsule(float height, int segments, int rings);
// Base of diameter 1 at y = -0.5, apex at y = 0.5.
MeshData Cone(int segments);
// Facing +Y at y = 0.
MeshData Plane();

}  // namespace meshes
}  // namespace stackfort
