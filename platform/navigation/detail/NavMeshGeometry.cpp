/*
 * Collects boxes as the triangle soup and obstacle volumes that the navigation mesh is baked from.
 * AddBox moves a box's corners to world space and feeds its faces through AddVertex and
 * AddTriangle, which also widen the overall bounds and the extent of the walkable ground. A
 * blocking box additionally goes through AddVolume, which reduces it to a convex footprint with a
 * height range. Indices and walkable flags grow together, one flag per three indices.
 */
#include "platform/navigation/detail/NavMeshGeometry.h"

#include <algorithm>
#include <array>

#include <glm/geometric.hpp>

namespace stackfort {

namespace {

// The corners of a unit box, index bits (x, y, z) each selecting -0.5 or +0.5.
glm::vec3 UnitCorner(int bits) {
    // For example, 5 has the x and z bits set and gives (0.5, -0.5, 0.5).
    return {(bits & 1) ? 0.5f : -0.5f, (bits & 2) ? 0.5f : -0.5f, (bits & 4) ? 0.5f : -0.5f};
}

// Faces of the unit box as corner indices, each a quad split into two triangles.
constexpr std::array<std::array<int, 4>, 6> kFaces = {{
    {2, 3, 7, 6},  // top
    {0, 1, 5, 4},  // bottom
    {0, 2, 6, 4},  // -x
    {1, 3, 7, 5},  // +x
    {0, 1, 3, 2},  // -z
    {4, 5, 7, 6},  // +z
}};

// The first point replaces both bounds, so their initial values never count as geometry.
void ExtendBounds(glm::vec3& min, glm::vec3& max, glm::vec3 point, bool first) {
    min = first ? point : glm::min(min, point);
    max = first ? point : glm::max(max, point);
}

// Positive when o, a, b turn counter-clockwise, zero when they lie on a line: (0,0), (1,0), (1,1)
// gives 1.
float Turn(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain: the convex outline, counter-clockwise, without repeated points.
std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> points) {
    // The chain needs the points ordered by x, then y, and at least one of them.
    std::sort(points.begin(), points.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<glm::vec2> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Popping on zero as well drops repeated points and those in the middle of an edge.
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    // Walks back for the other half of the outline. The limit lower keeps it from popping points
    // of the first half.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    // The walk back ends on the starting point, so the last entry repeats the first and is cut.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

}  // namespace

int NavMeshGeometry::AddVertex(glm::vec3 position) {
    ExtendBounds(boundsMin_, boundsMax_, position, vertices_.empty());
    vertices_.insert(vertices_.end(), {position.x, position.y, position.z});
    return static_cast<int>(vertices_.size() / 3 - 1);
}

glm::vec3 NavMeshGeometry::Position(int vertex) const {
    const float* xyz = &vertices_[static_cast<size_t>(vertex) * 3];
    return {xyz[0], xyz[1], xyz[2]};
}

void NavMeshGeometry::AddTriangle(int a, int b, int c, glm::vec3 outward, bool walkable) {
    // Recast reads the slope from the winding, so every face must wind to face outwards.
    const glm::vec3 normal = glm::cross(Position(b) - Position(a), Position(c) - Position(a));
    // Swapping b and c reverses the winding and leaves a in first place.
    if (glm::dot(normal, outward) < 0.0f) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
    walkable_.push_back(walkable);
    if (!walkable) return;
    // For the first ground triangle, vertex a restarts the extent; the count must therefore rise
    // only after this loop.
    for (int i : {a, b, c})
        ExtendBounds(groundMin_, groundMax_, Position(i), groundTriangles_ == 0 && i == a);
    ++groundTriangles_;
}

// Expects at least one corner. Heights are kept as a range, while the outline is flattened to x
// and z.
void NavMeshGeometry::AddVolume(const std::vector<glm::vec3>& corners) {
    Volume volume;
    std::vector<glm::vec2> footprint;
    volume.minY = volume.maxY = corners.front().y;
    for (const glm::vec3& corner : corners) {
        footprint.emplace_back(corner.x, corner.z);
        volume.minY = std::min(volume.minY, corner.y);
        volume.maxY = std::max(volume.maxY, corner.y);
    }
    volume.outline = ConvexHull(std::move(footprint));
    // A footprint that collapses to a line or point has fewer than 3 corners and covers no ground
    // to clear.
    if (volume.outline.size() >= 3) obstacles_.push_back(std::move(volume));
}

void NavMeshGeometry::AddBox(const glm::mat4& localToWorld, glm::vec3 center, glm::vec3 size,
                             bool walkable) {
    auto toWorld = [&](glm::vec3 local) {
        return glm::vec3(localToWorld * glm::vec4(local, 1.0f));
    };
    // A box without height is a plane: only the first entry of kFaces, the top, is used, so that
    // entry must stay first.
    const bool flat = size.y <= 0.0f;
    const size_t faceCount = flat ? 1 : kFaces.size();
    std::array<int, 8> corners;
    // -1 marks a corner not yet added. Faces then share vertices: a full box adds 8 and a flat one
    // 4.
    corners.fill(-1);
    if (!walkable) {
        std::vector<glm::vec3> volume;
        for (int bits = 0; bits < 8; ++bits)
            volume.push_back(toWorld(center + size * UnitCorner(bits)));
        AddVolume(volume);
    }
    for (size_t face = 0; face < faceCount; ++face) {
        for (int bits : kFaces[face]) {
            if (corners[bits] < 0)
                corners[bits] = AddVertex(toWorld(center + size * UnitCorner(bits)));
        }
    }
    const glm::vec3 worldCenter = toWorld(center);
    // The w of 0 leaves the translation out, as this is a direction.
    const glm::vec3 worldUp = glm::vec3(localToWorld * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    for (size_t face = 0; face < faceCount; ++face) {
        const auto& quad = kFaces[face];
        for (const auto& triangle :
             {std::array{quad[0], quad[1], quad[2]}, std::array{quad[0], quad[2], quad[3]}}) {
            const int a = corners[triangle[0]];
            const int b = corners[triangle[1]];
            const int c = corners[triangle[2]];
            const glm::vec3 centroid = (Position(a) + Position(b) + Position(c)) / 3.0f;
            // From the centre of a box, a face's centroid lies outwards. On a flat box both lie in
            // the same plane and show no side, so the box's own up direction decides.
            AddTriangle(a, b, c, flat ? worldUp : centroid - worldCenter, walkable);
        }
    }
}

}  // namespace stackfort
