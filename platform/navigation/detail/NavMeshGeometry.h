#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

// The triangles a navigation mesh is baked from, in world space: ground that agents may walk on
// (where it is not too steep) and solid obstacles that block it.
class NavMeshGeometry {
public:
    // The space an obstacle fills, as its outline seen from above (convex, x and z) and its
    // height range: the bake clears the ground there, whatever the voxels made of it.
    struct Volume {
        std::vector<glm::vec2> outline;
        float minY = 0.0f;
        float maxY = 0.0f;
    };

    // A box of `size` around `center` in the space of `localToWorld`. A box with no height is
    // just its top face, a plane.
    void AddBox(const glm::mat4& localToWorld, glm::vec3 center, glm::vec3 size, bool walkable);

    bool empty() const { return indices_.empty(); }
    bool hasGround() const { return groundTriangles_ > 0; }
    size_t triangleCount() const { return walkable_.size(); }
    // Flat arrays in Recast's layout: xyz per vertex, three indices per triangle.
    const std::vector<float>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    // Per triangle: whether it is ground (true) or an obstacle (false).
    const std::vector<bool>& walkable() const { return walkable_; }
    const std::vector<Volume>& obstacles() const { return obstacles_; }
    // Bounds of the ground; obstacles outside them do not matter.
    glm::vec3 groundMin() const { return groundMin_; }
    glm::vec3 groundMax() const { return groundMax_; }
    // Bounds of everything.
    glm::vec3 boundsMin() const { return boundsMin_; }
    glm::vec3 boundsMax() const { return boundsMax_; }

private:
    int AddVertex(glm::vec3 position);
    glm::vec3 Position(int vertex) const;
    void AddTriangle(int a, int b, int c, glm::vec3 inside, bool walkable);
    void AddVolume(const std::vector<glm::vec3>& corners);

    std::vector<float> vertices_;
    std::vector<int> indices_;
    std::vector<bool> walkable_;
    std::vector<Volume> obstacles_;
    size_t groundTriangles_ = 0;
    glm::vec3 groundMin_{0.0f};
    glm::vec3 groundMax_{0.0f};
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
};

}  // namespace stackfort
