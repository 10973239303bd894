#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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

// The whole box: what BoxCorner(), turned by CornerFacing, must look like from any eye.
MeshData Box();
// The three faces of Box() that meet at its corner (0.5, 0.5, 0.5). A box never shows more than
// three faces, and CornerFacing turns these to the ones an eye can see: half the vertices and
// triangles of a whole box for the same picture.
MeshData BoxCorner();
// The model that draws BoxCorner() where a box of `model` shows its faces to an eye at a point
// (w 1) or without end in a direction (w 0): `model` turned by one of the box's own symmetries,
// a rotation, so that the triangles' winding holds. Faces edge-on or turned from the eye may be
// among the three, for the culling of back faces to leave out.
glm::mat4 CornerFacing(const glm::mat4& model, glm::vec4 eye);
// The whole cylinder: what CylinderTop(), turned by TopFacing, must look like from any eye.
MeshData Cylinder(int segments);
// Cylinder() without its bottom cap: a cylinder shows one cap at most, and TopFacing turns this
// one to the side that can.
MeshData CylinderTop(int segments);
// The model that draws CylinderTop() where a cylinder of `model` shows its caps to `eye` (as
// for CornerFacing): `model`, or `model` turned half round about X when the eye is on the
// bottom's side.
glm::mat4 TopFacing(const glm::mat4& model, glm::vec4 eye);
MeshData Sphere(int segments, int rings);
// Diameter 1 and total height `height` (at least 1: the two half spheres), along Y.
MeshData Capsule(float height, int segments, int rings);
// Base of diameter 1 at y = -0.5, apex at y = 0.5.
MeshData Cone(int segments);
// Facing +Y at y = 0.
MeshData Plane();

}  // namespace meshes
}  // namespace stackfort
