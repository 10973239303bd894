#include "render/DrawList.h"

#include <algorithm>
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

glm::mat4 LocalMatrix(const Transform& transform) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), transform.localPosition()) *
                  glm::mat4_cast(transform.localRotation());
    return glm::scale(m, transform.localScale());
}

Pose OwnPose(const GameObject& object) {
    Pose pose;
    if (const auto* animator = object.GetComponent<Animator>()) pose = poses::Of(*animator);
    if (const auto* player = object.GetComponent<ClipPlayer>())
        pose = pose.Then(poses::Of(*player));
    return pose;
}

constexpr float kShadowMargin = 4.0f;  // metres: how far a shadow reaches out of view
// A round shape whose radius over its distance is below this covers only a handful of pixels
// across, where facets do not show.
constexpr float kCoarseBelow = 0.04f;

int BatchSlot(const MeshKey& key, bool castShadows) {
    return ((static_cast<int>(key.shape) * 64 + key.capsuleQuarters) * 2 + (key.coarse ? 1 : 0)) *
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

bool IsRound(PrimitiveShape shape) {
    return shape == PrimitiveShape::Sphere || shape == PrimitiveShape::Capsule ||
           shape == PrimitiveShape::Cylinder || shape == PrimitiveShape::Cone;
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

bool DrawList::InView(const glm::mat4& world, glm::vec3 size) const {
    if (!culling_) return true;
    const glm::vec3 centre{world[3]};
    const float reach = BoundingRadius(world, size) + kShadowMargin;
    for (const glm::vec4& plane : planes_) {
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -reach) return false;
    }
    return true;
}

void DrawList::ChooseDetail(MeshKey& key, const glm::mat4& world, glm::vec3 size) const {
    if (!culling_ || !IsRound(key.shape)) return;
    const float distance = glm::distance(viewer_, glm::vec3(world[3]));
    key.coarse = BoundingRadius(world, size) < kCoarseBelow * distance;
}

void DrawList::Collect(Scene& scene, glm::vec3 viewer, const glm::mat4* view) {
    culling_ = view != nullptr;
    if (view) planes_ = PlanesOf(*view);
    for (DrawBatch& batch : solid_)
        batch.instances.clear();
    seeThrough_.clear();
    pendingSeeThrough_.clear();
    posed_.clear();
    for (DrawBatch& batch : silhouettes_)
        batch.instances.clear();
    viewer_ = viewer;

    const VisualRegistry& registry = scene.System<VisualRegistry>();
    silhouetteRoots_.clear();
    for (const Silhouette* silhouette : registry.silhouettes())
        silhouetteRoots_.emplace(&silhouette->transform(), silhouette);
    for (const MeshRenderer* mesh : registry.meshes()) {
        MeshKey key;
        const Posed& posed = PosedWorld(mesh->transform());
        if (!InView(posed.world, mesh->size)) continue;
        const DrawInstance instance =
            Place(posed.world, mesh->shape, mesh->size, mesh->colour, key);
        ChooseDetail(key, posed.world, mesh->size);
        if (mesh->colour.a < 1.0f) {
            if (mesh->colour.a <= 0.0f) continue;
            pendingSeeThrough_.push_back(
                {key, false, instance, glm::distance(viewer_, glm::vec3(instance.model[3]))});
        } else {
            AddSolid(key, mesh->castShadows, instance);
            if (posed.silhouette) AddSilhouette(key, {instance.model, posed.silhouette->colour});
        }
    }
    for (const BurstEffect* burst : registry.bursts()) {
        const glm::vec4 colour = burst->CurrentColour();
        if (colour.a <= 0.0f) continue;
        MeshKey key;
        const DrawInstance instance =
            Place(PosedWorld(burst->transform()).world, PrimitiveShape::Sphere,
                  glm::vec3(2.0f * burst->CurrentRadius()), colour, key);
        pendingSeeThrough_.push_back(
            {key, true, instance, glm::distance(viewer_, glm::vec3(instance.model[3]))});
    }
    std::erase_if(solid_, [](const DrawBatch& batch) { return batch.instances.empty(); });
    std::erase_if(silhouettes_, [](const DrawBatch& batch) { return batch.instances.empty(); });
    // Ground layers lie on each other (paths and plots on the field): the upper ones first,
    // so the depth test spares the pixels of those under them.
    for (DrawBatch& batch : solid_) {
        if (batch.castShadows) continue;
        std::stable_sort(batch.instances.begin(), batch.instances.end(),
                         [](const DrawInstance& a, const DrawInstance& b) {
                             return a.model[3].y > b.model[3].y;
                         });
    }
    solidIndex_.clear();
    for (size_t i = 0; i < solid_.size(); ++i)
        solidIndex_[BatchSlot(solid_[i].mesh, solid_[i].castShadows)] = i;
    GroupSeeThrough();
}

size_t DrawList::instanceCount() const {
    size_t count = 0;
    for (const auto* list : {&solid_, &seeThrough_}) {
        for (const DrawBatch& batch : *list)
            count += batch.instances.size();
    }
    return count;
}

const DrawList::Posed& DrawList::PosedWorld(const Transform& transform) {
    auto found = posed_.find(&transform);
    if (found != posed_.end()) return found->second;
    Posed posed{LocalMatrix(transform), nullptr};
    const Pose pose = OwnPose(transform.gameObject());
    if (!pose.IsIdentity()) posed.world = posed.world * pose.Matrix();
    if (const Transform* parent = transform.parent()) {
        const Posed& above = PosedWorld(*parent);
        posed.world = above.world * posed.world;
        posed.silhouette = above.silhouette;
    }
    if (!silhouetteRoots_.empty()) {
        if (auto own = silhouetteRoots_.find(&transform); own != silhouetteRoots_.end())
            posed.silhouette = own->second;
    }
    return posed_.emplace(&transform, posed).first->second;
}

void DrawList::AddSolid(const MeshKey& key, bool castShadows, const DrawInstance& instance) {
    const int slot = BatchSlot(key, castShadows);
    auto found = solidIndex_.find(slot);
    if (found == solidIndex_.end()) {
        found = solidIndex_.emplace(slot, solid_.size()).first;
        solid_.push_back({key, castShadows, false, {}});
    }
    solid_[found->second].instances.push_back(instance);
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
