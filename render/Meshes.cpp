#include "render/Meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace stackfort::meshes {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

uint32_t AddVertex(MeshData& mesh, glm::vec3 position, glm::vec3 normal) {
    mesh.vertices.push_back({position, glm::normalize(normal)});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

void AddTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A flat quad from four corners listed counter-clockwise seen from its front.
void AddQuad(MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const uint32_t first = AddVertex(mesh, a, normal);
    AddVertex(mesh, b, normal);
    AddVertex(mesh, c, normal);
    AddVertex(mesh, d, normal);
    AddTriangle(mesh, first, first + 1, first + 2);
    AddTriangle(mesh, first, first + 2, first + 3);
}

glm::vec3 Ring(int segment, int segments, float radius, float y) {
    const float angle = kTau * static_cast<float>(segment % segments) / segments;
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// A flat disc at height y facing up (+1) or down (-1), as a fan from its first rim vertex
// (two triangles fewer than a fan from the centre).
void AddDisc(MeshData& mesh, int segments, float radius, float y, float facing) {
    const glm::vec3 normal{0.0f, facing, 0.0f};
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i < segments; ++i)
        AddVertex(mesh, Ring(i, segments, radius, y), normal);
    for (int i = 1; i + 1 < segments; ++i) {
        const uint32_t a = first + i, b = first + i + 1;
        // The ring runs from +X towards +Z, which is clockwise seen from above.
        if (facing > 0)
            AddTriangle(mesh, first, b, a);
        else
            AddTriangle(mesh, first, a, b);
    }
}

// Rows of a surface of revolution about Y, joined into triangles. Each row is (radius, y,
// normal radius, normal y); the normal's sideways part points away from the axis.
struct Profile {
    float radius, y, normalRadius, normalY;
};

// Each row is a ring of vertices, or one vertex where it is a pole; the seam needs no copies, as
// the sides are smooth and have no texture coordinates: the fewer vertices, the less a software
// renderer's vertex stage does.
void AddRevolution(MeshData& mesh, const std::vector<Profile>& rows, int segments) {
    std::vector<uint32_t> firsts;
    for (const Profile& row : rows) {
        firsts.push_back(static_cast<uint32_t>(mesh.vertices.size()));
        for (int i = 0; i < (row.radius > 0.0f ? segments : 1); ++i) {
            const glm::vec3 around = Ring(i, segments, 1.0f, 0.0f);
            AddVertex(mesh, {around.x * row.radius, row.y, around.z * row.radius},
                      {around.x * row.normalRadius, row.normalY, around.z * row.normalRadius});
        }
    }
    const auto at = [&](size_t row, int i) {
        return rows[row].radius > 0.0f ? firsts[row] + static_cast<uint32_t>(i % segments)
                                       : firsts[row];
    };
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = at(r, i), b = at(r, i + 1), c = at(r + 1, i), d = at(r + 1, i + 1);
            // Rows go from bottom to top; seen from outside, +i runs right to left. At a pole
            // one of the two triangles has no area and is left out.
            if (rows[r].radius > 0.0f) AddTriangle(mesh, a, c, b);
            if (rows[r + 1].radius > 0.0f) AddTriangle(mesh, b, c, d);
        }
    }
}

// Rows of a half sphere of the given radius centred at centreY, from its pole to its equator.
std::vector<Profile> HemisphereRows(float radius, float centreY, int rings, bool top) {
    std::vector<Profile> rows;
    for (int j = 0; j <= rings; ++j) {
        const float polar = 0.5f * std::numbers::pi_v<float> * j / rings;  // 0 at the pole
        const float sideways = std::sin(polar), up = std::cos(polar) * (top ? 1.0f : -1.0f);
        rows.push_back({radius * sideways, centreY + radius * up, sideways, up});
    }
    if (top) std::reverse(rows.begin(), rows.end());
    return rows;
}

// Where an eye at a point (w 1) or in a direction (w 0) lies from the centre of the primitive
// `model` draws, in the primitive's own space.
glm::vec3 EyeInModel(const glm::mat4& model, glm::vec4 eye) {
    const glm::vec3 fromCentre = glm::vec3(eye) - eye.w * glm::vec3(model[3]);
    return glm::inverse(glm::mat3(model)) * fromCentre;
}

}  // namespace

MeshData Box() {
    MeshData mesh = BoxCorner();
    const float h = 0.5f;
    AddQuad(mesh, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -X
    AddQuad(mesh, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -Y
    AddQuad(mesh, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -Z
    return mesh;
}

MeshData BoxCorner() {
    MeshData mesh;
    const float h = 0.5f;
    AddQuad(mesh, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});  // +X
    AddQuad(mesh, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});  // +Y
    AddQuad(mesh, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});  // +Z
    return mesh;
}

// Flipping the axes whose far faces show turns the corner to them; an odd number of flips is a
// mirror image, which swapping X and Z (a mirror too, and the cube's own) makes a rotation again.
glm::mat4 CornerFacing(const glm::mat4& model, glm::vec4 eye) {
    const glm::vec3 towards = EyeInModel(model, eye);
    const glm::vec3 side{towards.x < 0.0f ? -1.0f : 1.0f, towards.y < 0.0f ? -1.0f : 1.0f,
                         towards.z < 0.0f ? -1.0f : 1.0f};
    glm::mat4 turn(0.0f);
    turn[1][1] = side.y;
    turn[3][3] = 1.0f;
    if (side.x * side.y * side.z > 0.0f) {
        turn[0][0] = side.x;
        turn[2][2] = side.z;
    } else {
        turn[0][2] = side.z;  // +X's face to the Z side, +Z's to the X side
        turn[2][0] = side.x;
    }
    return model * turn;
}

MeshData Cylinder(int segments) {
    MeshData mesh = CylinderTop(segments);
    AddDisc(mesh, segments, 0.5f, -0.5f, -1.0f);
    return mesh;
}

MeshData CylinderTop(int segments) {
    MeshData mesh;
    AddRevolution(mesh, {{0.5f, -0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f}}, segments);
    AddDisc(mesh, segments, 0.5f, 0.5f, 1.0f);
    return mesh;
}

// Half a turn about X maps the cylinder onto itself, its rim's vertex at angle a onto the one at
// -a, and its top onto its bottom.
glm::mat4 TopFacing(const glm::mat4& model, glm::vec4 eye) {
    if (EyeInModel(model, eye).y >= 0.0f) return model;
    return model * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, -1, 0),
                             glm::vec4(0, 0, 0, 1));
}

MeshData Sphere(int segments, int rings) {
    MeshData mesh;
    std::vector<Profile> rows = HemisphereRows(0.5f, 0.0f, rings / 2 + rings % 2, false);
    std::vector<Profile> upper = HemisphereRows(0.5f, 0.0f, rings / 2 + rings % 2, true);
    rows.insert(rows.end(), upper.begin() + 1, upper.end());
    AddRevolution(mesh, rows, segments);
    return mesh;
}

MeshData Capsule(float height, int segments, int rings) {
    MeshData mesh;
    const float radius = 0.5f;
    const float centre = std::max(height * 0.5f - radius, 0.0f);
    const int half = std::max(rings / 2, 1);
    std::vector<Profile> rows = HemisphereRows(radius, -centre, half, false);
    std::vector<Profile> upper = HemisphereRows(radius, centre, half, true);
    // With no straight part the two equators coincide: keep one.
    rows.insert(rows.end(), upper.begin() + (centre > 0.0f ? 0 : 1), upper.end());
    AddRevolution(mesh, rows, segments);
    return mesh;
}

MeshData Cone(int segments) {
    MeshData mesh;
    // The side's normal leans up by the slope: radius 0.5 over height 1.
    const float slopeY = 0.5f, slopeR = 1.0f;
    const float length = std::sqrt(slopeY * slopeY + slopeR * slopeR);
    const uint32_t rim = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 at = Ring(i, segments, 0.5f, -0.5f);
        AddVertex(mesh, at, glm::vec3{at.x * 2.0f * slopeR, slopeY, at.z * 2.0f * slopeR} / length);
    }
    for (int i = 0; i < segments; ++i) {
        // Each side triangle has its own apex vertex so the apex normal follows its face.
        const float middle = (i + 0.5f) / segments * kTau;
        const glm::vec3 apexNormal{std::cos(middle) * slopeR, slopeY, std::sin(middle) * slopeR};
        const uint32_t apex = AddVertex(mesh, {0.0f, 0.5f, 0.0f}, apexNormal);
        AddTriangle(mesh, rim + i, apex, rim + (i + 1) % segments);
    }
    AddDisc(mesh, segments, 0.5f, -0.5f, -1.0f);
    return mesh;
}

MeshData Plane() {
    MeshData mesh;
    const float h = 0.5f;
    AddQuad(mesh, {-h, 0.0f, -h}, {-h, 0.0f, h}, {h, 0.0f, h}, {h, 0.0f, -h});
    return mesh;
}

}  // namespace stackfort::meshes
