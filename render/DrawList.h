#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/view/MeshRenderer.h"
#include "render/Poses.h"

namespace stackfort {

class Animator;
class BurstEffect;
class ClipPlayer;
class Scene;
class Silhouette;
class Transform;

// How finely a round shape is faceted: finer the more pixels (or shadow texels) it covers.
enum class MeshDetail { Full, Coarse, Tiny, Speck };
constexpr int kMeshDetails = 4;

// Which generated mesh an instance uses. Capsules come in proportions (total height over
// diameter, in quarters) so that stretching one never squashes its round ends.
struct MeshKey {
    PrimitiveShape shape = PrimitiveShape::Box;
    int capsuleQuarters = 0;
    MeshDetail detail = MeshDetail::Full;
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

// How a frame sees the scene: what it cannot show is left out, and round shapes get the detail
// their size on the screen (or in the shadow map) calls for.
struct DrawView {
    glm::vec3 viewer{0.0f};
    glm::mat4 viewProjection{1.0f};
    // The sun's view-projection over the shadow map's area, and the way its light travels.
    glm::mat4 lightViewProjection{1.0f};
    glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
    // Pixels one metre covers one metre away (the focal length in pixels), and shadow-map
    // texels one metre covers.
    float focalPixels = 1000.0f;
    float shadowTexelsPerMetre = 20.0f;
    // Casters narrower than this, in metres, are left out of the shadow map.
    float smallestShadowCaster = 0.0f;
};

// What one frame draws, gathered from the scene's visible components: solid instances grouped
// by mesh and shadow casting (to draw each group in one instanced call), the shadow casters
// again for the shadow map, and see-through ones (colours with alpha below 1, bursts) ordered
// from far to near the viewer, grouped only where neighbours share a mesh. World matrices
// include the procedural poses of animators and clip players above each object. Solid meshes
// under a Silhouette are also listed, in its colour, to be drawn where something hides them.
class DrawList {
public:
    // Without a view everything is listed, in full detail. With one, the solid and see-through
    // lists hold what lies in the view, the nearest first among the solid shadow casters (so
    // the depth test spares the pixels they hide); the shadow casters are those in the shadow
    // map's area, in the detail the map resolves, without the ones too small to leave a mark.
    void Collect(Scene& scene, glm::vec3 viewer, const DrawView* view = nullptr);

    const std::vector<DrawBatch>& solid() const { return solid_; }
    const std::vector<DrawBatch>& shadowCasters() const { return shadowCasters_; }
    const std::vector<DrawBatch>& seeThrough() const { return seeThrough_; }
    const std::vector<DrawBatch>& silhouettes() const { return silhouettes_; }
    // In the solid and see-through lists.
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
    // An object that animators or clip players may pose, with what turns the plain world
    // matrices of it and everything under it (down to the next posed object) into posed ones.
    // Its pose is worked out only when something drawn lies under it.
    struct Moved {
        const Transform* transform;
        int firstSource, lastSource;  // its PoseSources, in order
        glm::mat4 correction{1.0f};
        bool corrected = false;
        bool hasCorrection = false;  // false: it holds still, and so does what lies above
    };
    // An animator or clip player of a Moved object, animators first; -1 ends the chain.
    struct PoseSource {
        const Animator* animator;
        const ClipPlayer* player;
        int next;
    };
    // What a frame knows of one object that a pose moves or a silhouette outlines: the index
    // of its Moved, or -1, and its silhouette. Kept in an open-addressed table by address, so
    // that looking up each ancestor of each mesh costs a probe or two.
    struct Mark {
        const Transform* transform = nullptr;
        int moved = -1;
        const Silhouette* silhouette = nullptr;
    };
    // The nearest posed object and silhouette at or above an object.
    struct Nearest {
        int moved = -1;
        const Silhouette* silhouette = nullptr;
    };

    // A frustum's six planes, facing inwards.
    using Planes = std::array<glm::vec4, 6>;

    // The world matrix of an object with the poses of itself and its ancestors applied.
    Posed PosedWorld(const Transform& transform);
    void GatherMarks(Scene& scene);
    void ClearMarks(size_t count);
    Mark& MarkOf(const Transform* transform);
    const Mark* FindMark(const Transform* transform) const;
    Nearest NearestAt(const Transform* transform);
    void AddPoseSource(const Transform& transform, PoseSource source);
    Pose PoseOf(const Moved& moved) const;
    // Null where nothing above the object's plain world moves it.
    const glm::mat4* Correction(Moved& moved);
    void AddMesh(const MeshRenderer& mesh);
    void AddBurst(const BurstEffect& burst);
    void AddShadowCaster(const glm::mat4& world, const MeshRenderer& mesh, MeshKey key,
                         const DrawInstance& instance, float roundTexels);
    // Whether a solid shape within a sphere of `radius` is large enough to leave a shadow.
    // `width`: the caster's MiddleExtent.
    bool LargeEnoughToCast(float radius, float width) const;
    bool ShadowInView(glm::vec3 centre, float radius) const;
    static void Add(std::vector<DrawBatch>& batches, std::vector<int>& index, const MeshKey& key,
                    bool castShadows, const DrawInstance& instance);
    void AddSilhouette(const MeshKey& key, const DrawInstance& instance);
    void Finish();
    // As a stable sort by a key would, without moving whole instances about while sorting:
    // sortKeys_ in order of `key(index)`, and instances in order of `key(instance)`.
    template <class Key>
    void SortKeys(size_t count, Key key);
    template <class Key>
    void SortInstances(std::vector<DrawInstance>& instances, Key key);
    static void IndexBatches(const std::vector<DrawBatch>& batches, std::vector<int>& index);
    void GroupSeeThrough();

    std::vector<DrawBatch> solid_;
    std::vector<DrawBatch> shadowCasters_;
    std::vector<DrawBatch> seeThrough_;
    std::vector<DrawBatch> silhouettes_;
    std::vector<SeeThrough> pendingSeeThrough_;
    DrawView view_;
    bool culling_ = false;
    Planes viewPlanes_{};
    Planes lightPlanes_{};
    // Per frame: the posed objects, and the marks of them and of the silhouettes' objects.
    std::vector<Moved> moved_;
    std::vector<PoseSource> poseSources_;
    std::vector<Mark> marks_;
    size_t markMask_ = 0;
    bool anyMarks_ = false;
    // What lies at or above objects looked up lately, by address, each slot holding the last
    // object that fell into it: the parts of one unit come one after another and share their
    // ancestors, so most walks up stop at the first step.
    struct Resolved {
        const Transform* transform = nullptr;
        Nearest nearest;
    };
    std::vector<Resolved> resolved_;
    // Each batch's place in its list by BatchSlot, -1 for none; kept from frame to frame.
    std::vector<int> solidIndex_;
    std::vector<int> shadowIndex_;
    // Reused for sorting: each instance's distance key and place.
    std::vector<std::pair<float, uint32_t>> sortKeys_;
    std::vector<DrawInstance> sorted_;
};

}  // namespace stackfort
