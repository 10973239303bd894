#pragma once

#include <array>
#include <compare>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/view/MeshRenderer.h"

namespace stackfort {

class Scene;
class Silhouette;
class Transform;

// Which generated mesh an instance uses. Capsules come in proportions (total height over
// diameter, in quarters) so that stretching one never squashes its round ends.
struct MeshKey {
    PrimitiveShape shape = PrimitiveShape::Box;
    int capsuleQuarters = 0;
    bool coarse = false;  // fewer facets, for round shapes that cover few pixels
    auto operator<=>(const MeshKey&) const = default;
};

struct DrawInstance {
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};
};

struct DrawBatch {
    MeshKey mesh;
    bool castShadows = true;
    bool glow = false;  // shows its own colour more than the light's (bursts)
    std::vector<DrawInstance> instances;
};

// What one frame draws, gathered from the scene's visible components: solid instances grouped
// by mesh and shadow casting (to draw each group in one instanced call), and see-through ones
// (colours with alpha below 1, bursts) ordered from far to near the viewer, grouped only where
// neighbours share a mesh. World matrices include the procedural poses of animators and clip
// players above each object. Solid meshes under a Silhouette are also listed, in its colour,
// to be drawn where something hides them.
class DrawList {
public:
    // With `view` (the camera's view-projection), what lies wholly outside the view, beyond a
    // margin for the shadows it could cast into it, is left out, and round shapes far enough
    // away to look small get the coarse mesh.
    void Collect(Scene& scene, glm::vec3 viewer, const glm::mat4* view = nullptr);

    const std::vector<DrawBatch>& solid() const { return solid_; }
    const std::vector<DrawBatch>& seeThrough() const { return seeThrough_; }
    const std::vector<DrawBatch>& silhouettes() const { return silhouettes_; }
    size_t instanceCount() const;

    // The model matrix of a primitive of `size` under an object's world matrix.
    static DrawInstance Place(const glm::mat4& world, PrimitiveShape shape, glm::vec3 size,
                              glm::vec4 colour, MeshKey& key);

private:
    struct SeeThrough {
        MeshKey mesh;
        bool glow;
        DrawInstance instance;
        float distance;
    };

    struct Posed {
        glm::mat4 world;
        const Silhouette* silhouette;  // the nearest one on the object or above it
    };

    // The world matrix of an object with the poses of itself and its ancestors applied.
    const Posed& PosedWorld(const Transform& transform);
    void AddSolid(const MeshKey& key, bool castShadows, const DrawInstance& instance);
    void AddSilhouette(const MeshKey& key, const DrawInstance& instance);
    // False for an object of `size` under `world` that the frame cannot show.
    bool InView(const glm::mat4& world, glm::vec3 size) const;
    void ChooseDetail(MeshKey& key, const glm::mat4& world, glm::vec3 size) const;
    void GroupSeeThrough();

    std::vector<DrawBatch> solid_;
    std::vector<DrawBatch> seeThrough_;
    std::vector<DrawBatch> silhouettes_;
    std::vector<SeeThrough> pendingSeeThrough_;
    glm::vec3 viewer_{0.0f};
    std::array<glm::vec4, 6> planes_{};  // the view's planes, inward; used when culling_
    bool culling_ = false;
    // Per frame: posed world matrices by transform, and batch index by key.
    std::unordered_map<const Transform*, Posed> posed_;
    std::unordered_map<const Transform*, const Silhouette*> silhouetteRoots_;
    std::unordered_map<int, size_t> solidIndex_;
};

}  // namespace stackfort
