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

struct RepeatedVertex {
    glm::vec3 position;
    glm::vec3 normal;
    float copy;  // which copy the vertex belongs to, from 0
};

// Copies of one mesh one after another, for drawing many placed copies in one call without
// instancing: a software renderer pays for each instance as for a draw of its own. As many
// copies as asked for, fewer where 16-bit indices could not reach them all.
struct RepeatedMesh {
    std::vector<RepeatedVertex> vertices;
    std::vector<uint16_t> indices;
    int copies = 0;
    size_t indicesPerCopy = 0;
};

RepeatedMesh Repeat(const MeshData& mesh, int copies);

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
