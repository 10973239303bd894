#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>

#include "render/Meshes.h"

namespace stackfort {
namespace {

struct MeshCase {
    std::string name;
    std::function<MeshData()> build;
    glm::vec3 extent;  // expected half size along each axis
    int openEdges;     // edges with a triangle on one side only: 0 for a closed shape
    bool convex;
};

// Positions rounded to a grid, so copies of one corner (flat faces, seams) count as one point.
using Point = std::tuple<int, int, int>;
Point Weld(glm::vec3 p) {
    return {static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
            static_cast<int>(std::lround(p.z * 1e4f))};
}

class MeshesTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshesTest, FillsItsUnitBoxExactly) {
    const MeshData mesh = GetParam().build();
    ASSERT_FALSE(mesh.vertices.empty());
    glm::vec3 low(1e9f), high(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(high[axis], GetParam().extent[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(low[axis], -GetParam().extent[axis], 1e-4f) << "axis " << axis;
    }
}

TEST_P(MeshesTest, IndicesAreTrianglesOfExistingVertices) {
    const MeshData mesh = GetParam().build();
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (uint32_t index : mesh.indices)
        ASSERT_LT(index, mesh.vertices.size());
}

TEST_P(MeshesTest, NormalsAreUnitLengthAndPointOutwards) {
    const MeshData mesh = GetParam().build();
    for (const MeshVertex& v : mesh.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        if (GetParam().convex) {
            EXPECT_GE(glm::dot(v.normal, v.position), -1e-4f);
        }
    }
}

// Counter-clockwise seen from outside: each face's winding agrees with its vertex normals,
// and for convex shapes faces away from the centre.
TEST_P(MeshesTest, TrianglesWindCounterClockwiseSeenFromOutside) {
    const MeshData mesh = GetParam().build();
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(glm::length(face), 0.0f) << "triangle " << i / 3 << " has no area";
        EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
        if (GetParam().convex) {
            const glm::vec3 centre = (a.position + b.position + c.position) / 3.0f;
            EXPECT_GT(glm::dot(face, centre), 0.0f) << "triangle " << i / 3;
        }
    }
}

// Every edge inside a mesh is shared by exactly two triangles running it in opposite
// directions: no holes, no flipped faces. Only an open shape's rim has single edges.
TEST_P(MeshesTest, EdgesPairUpExceptOnTheRimOfAnOpenShape) {
    const MeshData mesh = GetParam().build();
    std::map<std::pair<Point, Point>, int> directed;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            const Point from = Weld(mesh.vertices[mesh.indices[i + e]].position);
            const Point to = Weld(mesh.vertices[mesh.indices[i + (e + 1) % 3]].position);
            ++directed[{from, to}];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << "an edge is used twice in one direction";
        const auto reverse = directed.find({edge.second, edge.first});
        if (reverse == directed.end()) ++open;
    }
    EXPECT_EQ(open, GetParam().openEdges);
}

// Vertices that would be alike (a seam's copies, a pole's ring) are one: a software renderer
// works on each vertex it is given.
TEST_P(MeshesTest, NoTwoVerticesAreAlike) {
    const MeshData mesh = GetParam().build();
    std::set<std::pair<Point, Point>> distinct;
    for (const MeshVertex& v : mesh.vertices)
        EXPECT_TRUE(distinct.insert({Weld(v.position), Weld(v.normal)}).second)
            << "a copy at " << v.position.x << ", " << v.position.y << ", " << v.position.z;
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, MeshesTest,
    ::testing::Values(
        MeshCase{"Box", meshes::Box, {0.5f, 0.5f, 0.5f}, 0, true},
        MeshCase{"BoxCorner", meshes::BoxCorner, {0.5f, 0.5f, 0.5f}, 6, true},
        MeshCase{"Cylinder", [] { return meshes::Cylinder(24); }, {0.5f, 0.5f, 0.5f}, 0, true},
        MeshCase{
            "CylinderTop", [] { return meshes::CylinderTop(24); }, {0.5f, 0.5f, 0.5f}, 24, true},
        MeshCase{"Sphere", [] { return meshes::Sphere(24, 16); }, {0.5f, 0.5f, 0.5f}, 0, true},
        MeshCase{"OddRingSphere", [] { return meshes::Sphere(8, 5); }, {0.5f, 0.5f, 0.5f}, 0, true},
        MeshCase{
            "Capsule", [] { return meshes::Capsule(2.0f, 24, 16); }, {0.5f, 1.0f, 0.5f}, 0, true},
        MeshCase{"ShortCapsule",
                 [] { return meshes::Capsule(1.0f, 12, 8); },
                 {0.5f, 0.5f, 0.5f},
                 0,
                 true},
        MeshCase{"Cone", [] { return meshes::Cone(24); }, {0.5f, 0.5f, 0.5f}, 0, true},
        MeshCase{"Plane", meshes::Plane, {0.5f, 0.0f, 0.5f}, 4, false}),
    [](const auto& info) { return info.param.name; });

TEST(Meshes, ASphereIsRoundAndACapsuleHasStraightSides) {
    for (const MeshVertex& v : meshes::Sphere(24, 16).vertices)
        EXPECT_NEAR(glm::length(v.position), 0.5f, 1e-4f);
    for (const MeshVertex& v : meshes::Capsule(3.0f, 24, 16).vertices) {
        if (std::abs(v.position.y) <= 1.0f) {
            EXPECT_NEAR(glm::length(glm::vec2(v.position.x, v.position.z)), 0.5f, 1e-4f);
        }
    }
}

// The faces of `mesh` (runs of `indicesPerFace` indices) under `model` that face `eye` (a
// point, w 1, or a direction, w 0), each by its centre and its vertices' world normals as the
// shaders work them out.
using Face = std::pair<Point, Point>;
std::set<Face> FacesSeen(const MeshData& mesh, const glm::mat4& model, glm::vec4 eye,
                         size_t indicesPerFace) {
    const glm::mat3 normals = glm::inverseTranspose(glm::mat3(model));
    const auto world = [&](size_t index) {
        return glm::vec3(model * glm::vec4(mesh.vertices[mesh.indices[index]].position, 1));
    };
    std::set<Face> seen;
    for (size_t i = 0; i < mesh.indices.size(); i += indicesPerFace) {
        const glm::vec3 facing = glm::cross(world(i + 1) - world(i), world(i + 2) - world(i));
        // Faces edge-on (within a twentieth of a degree) cover no pixels, drawn or not.
        const glm::vec3 toEye = glm::vec3(eye) - eye.w * world(i);
        if (glm::dot(glm::normalize(facing), glm::normalize(toEye)) < 1e-3f) continue;
        glm::vec3 centre(0.0f), normal(0.0f);
        for (size_t k = i; k < i + indicesPerFace; ++k) {
            centre += world(k);
            normal += glm::normalize(normals * mesh.vertices[mesh.indices[k]].normal);
        }
        seen.insert(
            {Weld(centre / static_cast<float>(indicesPerFace)), Weld(glm::normalize(normal))});
    }
    return seen;
}

// Turned, stretched and skewed (a stretch between two turns) models, and eyes all round them:
// off each face, edge and corner, in line with a face (its neighbours show, it does not), and
// without end in a direction.
struct FacingFixture {
    std::vector<glm::mat4> models;
    std::vector<glm::vec4> eyes;

    FacingFixture() {
        const glm::mat4 one(1.0f);
        const glm::vec3 leaning = glm::normalize(glm::vec3(0.4f, 1.0f, -0.7f));
        const glm::mat4 turned = glm::scale(
            glm::rotate(glm::translate(one, {2, -1, 3}), 1.9f, leaning), {3.0f, 1.0f, 0.5f});
        const glm::mat4 skewed =
            glm::rotate(glm::scale(glm::rotate(one, 0.6f, glm::normalize(glm::vec3(1, 0.5f, 0))),
                                   {2, 0.7f, 1.2f}),
                        -0.8f, glm::normalize(glm::vec3(0.2f, 1, 0.3f)));
        models = {one, turned, skewed, glm::rotate(one, 3.14159265f, glm::vec3(1, 0, 0))};
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                for (int z = -1; z <= 1; ++z) {
                    if (x == 0 && y == 0 && z == 0) continue;
                    const glm::vec3 off{x * 7.0f + 0.3f * y, y * 6.0f + 0.2f * z,
                                        z * 8.0f + 0.1f * x};
                    eyes.push_back({off, 1.0f});
                    eyes.push_back({off, 0.0f});
                }
            }
        }
        eyes.push_back({0.2f, 0.0f, 0.0f, 1.0f});  // within the shape: nothing faces it
    }

    // Each eye about the centre of the shape `model` places.
    static glm::vec4 Placed(const glm::mat4& model, glm::vec4 eye) {
        return eye + glm::vec4(glm::vec3(model[3]) * eye.w, 0.0f);
    }
};

TEST(Meshes, ABoxsCornerFacingAnEyeShowsWhatTheWholeBoxShows) {
    const FacingFixture fixture;
    const MeshData whole = meshes::Box(), corner = meshes::BoxCorner();
    for (const glm::mat4& model : fixture.models) {
        for (const glm::vec4 eye : fixture.eyes) {
            const glm::vec4 placed = FacingFixture::Placed(model, eye);
            const std::set<Face> seen = FacesSeen(whole, model, placed, 6);
            EXPECT_EQ(FacesSeen(corner, meshes::CornerFacing(model, placed), placed, 6), seen)
                << "eye " << eye.x << ", " << eye.y << ", " << eye.z << ", " << eye.w;
            EXPECT_LE(seen.size(), 3u);
        }
    }
}

TEST(Meshes, ACylindersTopFacingAnEyeShowsWhatTheWholeCylinderShows) {
    const FacingFixture fixture;
    for (int segments : {3, 5, 24}) {
        const MeshData whole = meshes::Cylinder(segments), top = meshes::CylinderTop(segments);
        for (const glm::mat4& model : fixture.models) {
            for (const glm::vec4 eye : fixture.eyes) {
                const glm::vec4 placed = FacingFixture::Placed(model, eye);
                EXPECT_EQ(FacesSeen(top, meshes::TopFacing(model, placed), placed, 3),
                          FacesSeen(whole, model, placed, 3))
                    << segments << " segments; eye " << eye.x << ", " << eye.y << ", " << eye.z
                    << ", " << eye.w;
            }
        }
    }
}

}  // namespace
}  // namespace stackfort
