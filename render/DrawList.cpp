#include "render/DrawList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/view/BurstEffect.h"
#include "platform/view/Silhouette.h"
#include "platform/view/VisualRegistry.h"
#include "render/Poses.h"

namespace stackfort {
namespace {

constexpr int kMinCapsuleQuarters = 4;  // a sphere: height equals diameter
constexpr int kMaxCapsuleQuarters = 32;
// How far a pose can move a part from where its object's transform puts it (a unit falling
// over), in metres.
constexpr float kPoseReach = 2.5f;
// Round shapes fewer pixels across than these show their facets less: coarse meshes below the
// first, the fewest facets below the second.
constexpr float kFullDetailPixels = 60.0f;
constexpr float kCoarseDetailPixels = 20.0f;
// The same for shadow casters in shadow-map texels, whose soft edges hide facets sooner: below
// the second a round caster's shadow is a blob a box casts as well, and a caster below the
// last darkens too little of a texel to be drawn.
constexpr float kCoarseShadowTexels = 24.0f;
constexpr float kBoxShadowTexels = 8.0f;
constexpr float kLeastShadowTexels = 3.0f;

int BatchSlot(const MeshKey& key, bool castShadows) {
    return ((static_cast<int>(key.shape) * 64 + key.capsuleQuarters) * 3 +
            static_cast<int>(key.detail)) *
               2 +
           (castShadows ? 1 : 0);
}

// Half the diagonal of a primitive of `size` under `world`: a sphere around all of it.
float BoundingRadius(const glm::mat4& world, glm::vec3 size) {
    const glm::vec3 extent{glm::length(glm::vec3(world[0])) * size.x,
                           glm::length(glm::vec3(world[1])) * size.y,
                           glm::length(glm::vec3(world[2])) * size.z};
    return 0.5f * glm::length(extent);
}

// The six planes of a view-projection (Gribb and Hartmann), normalised, facing inwards.
std::array<glm::vec4, 6> PlanesOf(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                    t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& plane : planes)
        plane /= glm::length(glm::vec3(plane));
    return planes;
}

// False when a sphere lies wholly outside the planes.
bool Inside(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius) {
    for (const glm::vec4& plane : planes) {
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) return false;
    }
    return true;
}

bool IsRound(PrimitiveShape shape) {
    return shape == PrimitiveShape::Sphere || shape == PrimitiveShape::Capsule ||
           shape == PrimitiveShape::Cylinder || shape == PrimitiveShape::Cone;
}

// Across the part of a shape that is round (a capsule's, cylinder's or cone's cross-section, a
// ball's widest), in metres: how much of it its facets shape.
float RoundWidth(const glm::mat4& world, PrimitiveShape shape, glm::vec3 size) {
    const glm::vec3 scaled{glm::length(glm::vec3(world[0])) * size.x,
                           glm::length(glm::vec3(world[1])) * size.y,
                           glm::length(glm::vec3(world[2])) * size.z};
    const float across = std::max(scaled.x, scaled.z);
    return shape == PrimitiveShape::Sphere ? std::max(across, scaled.y) : across;
}

MeshDetail DetailFor(float across, float fullFrom, float coarseFrom) {
    if (across >= fullFrom) return MeshDetail::Full;
    return across >= coarseFrom ? MeshDetail::Coarse : MeshDetail::Tiny;
}

float DistanceSquared(glm::vec3 from, const DrawInstance& instance) {
    const glm::vec3 offset = glm::vec3(instance.model[3]) - from;
    return glm::dot(offset, offset);
}

}  // namespace

DrawInstance DrawList::Place(const glm::mat4& world, PrimitiveShape shape, glm::vec3 size,
                             glm::vec4 colour, MeshKey& key) {
    key = MeshKey{shape, 0};
    glm::vec3 scale = size;
    if (shape == PrimitiveShape::Plane) {
        scale.y = 1.0f;
    } else if (shape == PrimitiveShape::Capsule) {
        const float diameter = std::max({size.x, size.z, 1e-4f});
        const int quarters = static_cast<int>(std::lround(size.y / diameter * 4.0f));
        key.capsuleQuarters = std::clamp(quarters, kMinCapsuleQuarters, kMaxCapsuleQuarters);
        scale.y = size.y / (key.capsuleQuarters / 4.0f);
    }
    return {glm::scale(world, scale), colour};
}

void DrawList::Collect(Scene& scene, glm::vec3 viewer, const DrawView* view) {
    culling_ = view != nullptr;
    view_ = view ? *view : DrawView{};
    view_.viewer = viewer;
    if (view) {
        viewPlanes_ = PlanesOf(view->viewProjection);
        lightPlanes_ = PlanesOf(view->lightViewProjection);
    }
    for (auto* batches : {&solid_, &shadowCasters_, &silhouettes_}) {
        for (DrawBatch& batch : *batches)
            batch.instances.clear();
    }
    seeThrough_.clear();
    pendingSeeThrough_.clear();
    GatherPoses(scene);

    const VisualRegistry& registry = scene.System<VisualRegistry>();
    silhouetteRoots_.clear();
    for (const Silhouette* silhouette : registry.silhouettes())
        silhouetteRoots_.emplace(&silhouette->transform(), silhouette);
    for (const MeshRenderer* mesh : registry.meshes())
        AddMesh(*mesh);
    for (const BurstEffect* burst : registry.bursts())
        AddBurst(*burst);
    Finish();
}

size_t DrawList::instanceCount() const {
    size_t count = 0;
    for (const auto* list : {&solid_, &seeThrough_}) {
        for (const DrawBatch& batch : *list)
            count += batch.instances.size();
    }
    return count;
}

// Only enabled animators and playing clips move anything.
void DrawList::GatherPoses(Scene& scene) {
    moved_.clear();
    for (const Animator* animator : scene.FindObjectsOfType<Animator>()) {
        const Pose pose = poses::Of(*animator);
        if (!pose.IsIdentity()) moved_.push_back({&animator->transform(), pose, {}, false});
    }
    const size_t animated = moved_.size();
    for (const ClipPlayer* player : scene.FindObjectsOfType<ClipPlayer>()) {
        const Pose pose = poses::Of(*player);
        if (!pose.IsIdentity()) moved_.push_back({&player->transform(), pose, {}, false});
    }
    // An animator's pose, then a clip's inside it, where one object has both.
    const auto byObject = [](const Moved& a, const Moved& b) { return a.transform < b.transform; };
    std::stable_sort(moved_.begin(), moved_.begin() + static_cast<std::ptrdiff_t>(animated),
                     byObject);
    std::stable_sort(moved_.begin() + static_cast<std::ptrdiff_t>(animated), moved_.end(),
                     byObject);
    std::inplace_merge(moved_.begin(), moved_.begin() + static_cast<std::ptrdiff_t>(animated),
                       moved_.end(), byObject);
    size_t kept = 0;
    for (size_t i = 0; i < moved_.size(); ++i) {
        if (kept > 0 && moved_[kept - 1].transform == moved_[i].transform)
            moved_[kept - 1].pose = moved_[kept - 1].pose.Then(moved_[i].pose);
        else
            moved_[kept++] = moved_[i];
    }
    moved_.resize(kept);
}

DrawList::Moved* DrawList::MovedAt(const Transform* transform) {
    if (moved_.empty()) return nullptr;
    for (; transform; transform = transform->parent()) {
        const auto found = std::lower_bound(
            moved_.begin(), moved_.end(), transform,
            [](const Moved& entry, const Transform* key) { return entry.transform < key; });
        if (found != moved_.end() && found->transform == transform) return &*found;
    }
    return nullptr;
}

// The posed world of an object is its plain world turned by its own pose about its own origin,
// after the correction of the nearest posed object above it.
const glm::mat4& DrawList::Correction(Moved& moved) {
    if (moved.corrected) return moved.correction;
    const glm::mat4& world = moved.transform->localToWorldMatrix();
    glm::mat4 correction = world * moved.pose.Matrix() * glm::inverse(world);
    if (Moved* above = MovedAt(moved.transform->parent()))
        correction = Correction(*above) * correction;
    moved.correction = correction;
    moved.corrected = true;
    return moved.correction;
}

DrawList::Posed DrawList::PosedWorld(const Transform& transform) {
    Posed posed{transform.localToWorldMatrix(), nullptr};
    if (Moved* moved = MovedAt(&transform)) posed.world = Correction(*moved) * posed.world;
    if (!silhouetteRoots_.empty()) {
        for (const Transform* t = &transform; t && !posed.silhouette; t = t->parent()) {
            if (auto own = silhouetteRoots_.find(t); own != silhouetteRoots_.end())
                posed.silhouette = own->second;
        }
    }
    return posed;
}

void DrawList::AddMesh(const MeshRenderer& mesh) {
    if (mesh.colour.a <= 0.0f) return;
    // Most of a big scene is out of sight: a first look without the poses, which move parts
    // only so far, spares working them out.
    if (culling_) {
        const glm::mat4& plain = mesh.transform().localToWorldMatrix();
        const glm::vec3 at{plain[3]};
        const float reach = BoundingRadius(plain, mesh.size) + kPoseReach;
        if (!Inside(viewPlanes_, at, reach) && !Inside(lightPlanes_, at, reach)) return;
    }
    const Posed posed = PosedWorld(mesh.transform());
    MeshKey key;
    const DrawInstance instance = Place(posed.world, mesh.shape, mesh.size, mesh.colour, key);
    const glm::vec3 centre{posed.world[3]};
    const float radius = BoundingRadius(posed.world, mesh.size);
    const bool round = IsRound(key.shape);
    const float roundWidth = round ? RoundWidth(posed.world, key.shape, mesh.size) : 0.0f;
    const bool solid = mesh.colour.a >= 1.0f;
    if (solid && mesh.castShadows) {
        if (!culling_) {
            Add(shadowCasters_, shadowIndex_, key, true, instance);
        } else if (2.0f * radius >= view_.smallestShadowCaster &&
                   2.0f * radius * view_.shadowTexelsPerMetre >= kLeastShadowTexels &&
                   Inside(lightPlanes_, centre, radius) && ShadowInView(centre, radius)) {
            AddShadowCaster(posed.world, mesh, key, instance,
                            round ? roundWidth * view_.shadowTexelsPerMetre : 0.0f);
        }
    }
    if (culling_ && !Inside(viewPlanes_, centre, radius)) return;
    const float distance = glm::distance(view_.viewer, centre);
    if (culling_ && round) {
        const float pixels = roundWidth * view_.focalPixels / std::max(distance, 1e-3f);
        key.detail = DetailFor(pixels, kFullDetailPixels, kCoarseDetailPixels);
    }
    if (!solid) {
        pendingSeeThrough_.push_back({key, false, instance, distance});
        return;
    }
    Add(solid_, solidIndex_, key, mesh.castShadows, instance);
    if (posed.silhouette) AddSilhouette(key, {instance.model, posed.silhouette->colour});
}

// `roundTexels`: how many texels across the round part of a round caster is.
void DrawList::AddShadowCaster(const glm::mat4& world, const MeshRenderer& mesh, MeshKey key,
                               const DrawInstance& instance, float roundTexels) {
    if (!IsRound(key.shape)) {
        Add(shadowCasters_, shadowIndex_, key, true, instance);
    } else if (roundTexels >= kBoxShadowTexels) {
        key.detail = DetailFor(roundTexels, FLT_MAX, kCoarseShadowTexels);
        Add(shadowCasters_, shadowIndex_, key, true, instance);
    } else {
        MeshKey box;
        Add(shadowCasters_, shadowIndex_, box, true,
            Place(world, PrimitiveShape::Box, mesh.size, mesh.colour, box));
    }
}

// Whether a caster or the shadow it throws down to the ground may lie in the view: false when
// both ends of that shadow lie outside one of the view's planes.
bool DrawList::ShadowInView(glm::vec3 centre, float radius) const {
    const glm::vec3 along = view_.sunDirection;
    if (along.y > -0.05f) return true;  // a low sun: shadows reach far
    const glm::vec3 ground = centre + along * (std::max(centre.y + radius, 0.0f) / -along.y);
    for (const glm::vec4& plane : viewPlanes_) {
        const glm::vec3 normal{plane};
        if (glm::dot(normal, centre) + plane.w < -radius &&
            glm::dot(normal, ground) + plane.w < -radius)
            return false;
    }
    return true;
}

void DrawList::AddBurst(const BurstEffect& burst) {
    const glm::vec4 colour = burst.CurrentColour();
    if (colour.a <= 0.0f) return;
    MeshKey key;
    const DrawInstance instance = Place(PosedWorld(burst.transform()).world, PrimitiveShape::Sphere,
                                        glm::vec3(2.0f * burst.CurrentRadius()), colour, key);
    const glm::vec3 centre{instance.model[3]};
    const float radius = burst.CurrentRadius();
    if (culling_ && !Inside(viewPlanes_, centre, radius)) return;
    const float distance = glm::distance(view_.viewer, centre);
    if (culling_) {
        const float pixels = 2.0f * radius * view_.focalPixels / std::max(distance, 1e-3f);
        key.detail = DetailFor(pixels, kFullDetailPixels, kCoarseDetailPixels);
    }
    pendingSeeThrough_.push_back({key, true, instance, distance});
}

void DrawList::Add(std::vector<DrawBatch>& batches, std::unordered_map<int, size_t>& index,
                   const MeshKey& key, bool castShadows, const DrawInstance& instance) {
    const int slot = BatchSlot(key, castShadows);
    auto found = index.find(slot);
    if (found == index.end()) {
        found = index.emplace(slot, batches.size()).first;
        batches.push_back({key, castShadows, false, {}});
    }
    batches[found->second].instances.push_back(instance);
}

void DrawList::AddSilhouette(const MeshKey& key, const DrawInstance& instance) {
    auto found = std::find_if(silhouettes_.begin(), silhouettes_.end(),
                              [&](const DrawBatch& batch) { return batch.mesh == key; });
    if (found == silhouettes_.end()) {
        silhouettes_.push_back({key, false, false, {}});
        found = silhouettes_.end() - 1;
    }
    found->instances.push_back(instance);
}

void DrawList::Finish() {
    const auto empty = [](const DrawBatch& batch) { return batch.instances.empty(); };
    for (auto* batches : {&solid_, &shadowCasters_, &silhouettes_})
        std::erase_if(*batches, empty);
    const glm::vec3 viewer = view_.viewer;
    for (DrawBatch& batch : solid_) {
        if (batch.castShadows) {
            if (!culling_) continue;
            std::stable_sort(batch.instances.begin(), batch.instances.end(),
                             [viewer](const DrawInstance& a, const DrawInstance& b) {
                                 return DistanceSquared(viewer, a) < DistanceSquared(viewer, b);
                             });
            continue;
        }
        // Ground layers lie on each other (paths and plots on the field): the upper ones
        // first, so the depth test spares the pixels of those under them.
        std::stable_sort(batch.instances.begin(), batch.instances.end(),
                         [](const DrawInstance& a, const DrawInstance& b) {
                             return a.model[3].y > b.model[3].y;
                         });
    }
    solidIndex_.clear();
    for (size_t i = 0; i < solid_.size(); ++i)
        solidIndex_[BatchSlot(solid_[i].mesh, solid_[i].castShadows)] = i;
    shadowIndex_.clear();
    for (size_t i = 0; i < shadowCasters_.size(); ++i)
        shadowIndex_[BatchSlot(shadowCasters_[i].mesh, true)] = i;
    GroupSeeThrough();
}

void DrawList::GroupSeeThrough() {
    std::stable_sort(
        pendingSeeThrough_.begin(), pendingSeeThrough_.end(),
        [](const SeeThrough& a, const SeeThrough& b) { return a.distance > b.distance; });
    for (const SeeThrough& item : pendingSeeThrough_) {
        if (seeThrough_.empty() || seeThrough_.back().mesh != item.mesh ||
            seeThrough_.back().glow != item.glow) {
            seeThrough_.push_back({item.mesh, false, item.glow, {}});
        }
        seeThrough_.back().instances.push_back(item.instance);
    }
}

}  // namespace stackfort
