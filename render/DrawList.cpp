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
#include "render/Prefetch.h"

namespace stackfort {
namespace {

constexpr int kMinCapsuleQuarters = 4;  // a sphere: height equals diameter
constexpr int kMaxCapsuleQuarters = 32;
// How far a pose can move a part from where its object's transform puts it (a unit falling
// over), in metres.
constexpr float kPoseReach = 2.5f;
// How much a pose can grow a part (a swell inside a bounce inside a breath comes to 1.15).
constexpr float kPoseGrowth = 1.5f;
// Round shapes fewer pixels across than these show their facets less: coarse meshes below the
// first, few facets below the second, the fewest below the third (a pole a few pixels wide
// looks the same with three sides).
constexpr float kFullDetailPixels = 60.0f;
constexpr float kCoarseDetailPixels = 20.0f;
constexpr float kTinyDetailPixels = 6.0f;
// The same for shadow casters in shadow-map texels, whose soft edges hide facets sooner: below
// the second a round caster's shadow is a blob a box casts as well, and a caster below the
// last darkens too little of a texel to be drawn.
constexpr float kCoarseShadowTexels = 24.0f;
constexpr float kBoxShadowTexels = 8.0f;
constexpr float kLeastShadowTexels = 3.0f;

int BatchSlot(const MeshKey& key, bool castShadows) {
    return ((static_cast<int>(key.shape) * 64 + key.capsuleQuarters) * kMeshDetails +
            static_cast<int>(key.detail)) *
               2 +
           (castShadows ? 1 : 0);
}
constexpr size_t kBatchSlots =
    (static_cast<size_t>(PrimitiveShape::Plane) + 1) * 64 * kMeshDetails * 2;

// A primitive of `size` under `world`, measured along the world's axes of it.
glm::vec3 ScaledSize(const glm::mat4& world, glm::vec3 size) {
    return {glm::length(glm::vec3(world[0])) * size.x, glm::length(glm::vec3(world[1])) * size.y,
            glm::length(glm::vec3(world[2])) * size.z};
}

// Half the diagonal of a primitive whose ScaledSize is `scaled`: a sphere around all of it.
float BoundingRadius(glm::vec3 scaled) {
    return 0.5f * glm::length(scaled);
}

// The middle one of a primitive's three extents: a pole or a plank narrower than this casts a
// shadow no wider, however long it is.
float MiddleExtent(glm::vec3 scaled) {
    return std::max(std::min(scaled.x, scaled.y), std::min(std::max(scaled.x, scaled.y), scaled.z));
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
float RoundWidth(PrimitiveShape shape, glm::vec3 scaled) {
    const float across = std::max(scaled.x, scaled.z);
    return shape == PrimitiveShape::Sphere ? std::max(across, scaled.y) : across;
}

MeshDetail DetailFor(float across, float fullFrom, float coarseFrom, float tinyFrom) {
    if (across >= fullFrom) return MeshDetail::Full;
    if (across >= coarseFrom) return MeshDetail::Coarse;
    return across >= tinyFrom ? MeshDetail::Tiny : MeshDetail::Speck;
}

float DistanceSquared(glm::vec3 from, const DrawInstance& instance) {
    const glm::vec3 offset = glm::vec3(instance.model[3]) - from;
    return glm::dot(offset, offset);
}

// Each step of the gather asks for a renderer some steps ahead, for the transform of one that
// has arrived by now, and for that transform's parent, which the transform names.
constexpr size_t kFetchRenderer = 24, kFetchTransform = 12, kFetchParent = 4;
void PrefetchAhead(const std::vector<MeshRenderer*>& meshes, size_t at) {
    if (at + kFetchRenderer < meshes.size()) Prefetch(*meshes[at + kFetchRenderer]);
    if (at + kFetchTransform < meshes.size()) Prefetch(meshes[at + kFetchTransform]->transform());
    if (at + kFetchParent < meshes.size()) {
        if (const Transform* parent = meshes[at + kFetchParent]->transform().parent())
            Prefetch(*parent);
    }
}

// The slots for the objects resolved lately, and how many objects one walk up keeps.
constexpr size_t kResolvedSlots = 1024;
constexpr size_t kLongestKeptWalk = 32;
size_t HashOf(const Transform* transform) {
    return static_cast<size_t>(
        (reinterpret_cast<uintptr_t>(transform) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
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
    GatherMarks(scene);

    const VisualRegistry& registry = scene.System<VisualRegistry>();
    const std::vector<MeshRenderer*>& meshes = registry.meshes();
    for (size_t i = 0; i < meshes.size(); ++i) {
        PrefetchAhead(meshes, i);
        AddMesh(*meshes[i]);
    }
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

// Where one object has both, the animator's pose comes first and a clip's inside it.
void DrawList::GatherMarks(Scene& scene) {
    moved_.clear();
    poseSources_.clear();
    const std::vector<Animator*> animators = scene.FindObjectsOfType<Animator>();
    const std::vector<ClipPlayer*> players = scene.FindObjectsOfType<ClipPlayer>();
    const std::vector<Silhouette*>& silhouettes = scene.System<VisualRegistry>().silhouettes();
    ClearMarks(animators.size() + players.size() + silhouettes.size());
    for (size_t i = 0; i < animators.size(); ++i) {
        if (i + kFetchRenderer < animators.size()) Prefetch(*animators[i + kFetchRenderer]);
        AddPoseSource(animators[i]->transform(), {animators[i], nullptr, -1});
    }
    for (size_t i = 0; i < players.size(); ++i) {
        if (i + kFetchRenderer < players.size()) Prefetch(*players[i + kFetchRenderer]);
        AddPoseSource(players[i]->transform(), {nullptr, players[i], -1});
    }
    for (const Silhouette* silhouette : silhouettes) {
        Mark& mark = MarkOf(&silhouette->transform());
        if (!mark.silhouette) mark.silhouette = silhouette;
    }
}

void DrawList::AddPoseSource(const Transform& transform, PoseSource source) {
    const int index = static_cast<int>(poseSources_.size());
    poseSources_.push_back(source);
    Mark& mark = MarkOf(&transform);
    if (mark.moved < 0) {
        mark.moved = static_cast<int>(moved_.size());
        moved_.push_back({&transform, index, index});
        return;
    }
    Moved& moved = moved_[static_cast<size_t>(mark.moved)];
    poseSources_[static_cast<size_t>(moved.lastSource)].next = index;
    moved.lastSource = index;
}

// Only enabled animators and playing clips move anything.
Pose DrawList::PoseOf(const Moved& moved) const {
    Pose pose;
    bool posed = false;
    for (int i = moved.firstSource; i >= 0; i = poseSources_[static_cast<size_t>(i)].next) {
        const PoseSource& source = poseSources_[static_cast<size_t>(i)];
        const Pose own = source.animator ? poses::Of(*source.animator) : poses::Of(*source.player);
        if (own.IsIdentity()) continue;
        pose = posed ? pose.Then(own) : own;
        posed = true;
    }
    return pose;
}

void DrawList::ClearMarks(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    marks_.assign(capacity, Mark{});
    markMask_ = capacity - 1;
    anyMarks_ = false;
    resolved_.assign(kResolvedSlots, Resolved{});
}

DrawList::Mark& DrawList::MarkOf(const Transform* transform) {
    anyMarks_ = true;
    for (size_t slot = HashOf(transform) & markMask_;; slot = (slot + 1) & markMask_) {
        Mark& mark = marks_[slot];
        if (mark.transform == transform) return mark;
        if (!mark.transform) {
            mark.transform = transform;
            return mark;
        }
    }
}

const DrawList::Mark* DrawList::FindMark(const Transform* transform) const {
    for (size_t slot = HashOf(transform) & markMask_;; slot = (slot + 1) & markMask_) {
        const Mark& mark = marks_[slot];
        if (mark.transform == transform) return &mark;
        if (!mark.transform) return nullptr;
    }
}

// Walks up to the first object resolved lately (or the top), then back down, resolving and
// keeping each object passed: the nearest of each kind is its own, or else its parent's.
DrawList::Nearest DrawList::NearestAt(const Transform* transform) {
    if (!anyMarks_ || !transform) return {};
    std::array<const Transform*, kLongestKeptWalk> passed;
    size_t count = 0;
    Nearest beyond;  // of the objects passed but not kept, nearest first
    Nearest above;
    for (const Transform* t = transform; t; t = t->parent()) {
        const Resolved& known = resolved_[HashOf(t) & (kResolvedSlots - 1)];
        if (known.transform == t) {
            above = known.nearest;
            break;
        }
        if (count < passed.size()) {
            passed[count++] = t;
        } else if (const Mark* mark = FindMark(t)) {
            if (beyond.moved < 0) beyond.moved = mark->moved;
            if (!beyond.silhouette) beyond.silhouette = mark->silhouette;
        }
    }
    if (beyond.moved >= 0) above.moved = beyond.moved;
    if (beyond.silhouette) above.silhouette = beyond.silhouette;
    while (count > 0) {
        const Transform* t = passed[--count];
        if (const Mark* mark = FindMark(t)) {
            if (mark->moved >= 0) above.moved = mark->moved;
            if (mark->silhouette) above.silhouette = mark->silhouette;
        }
        resolved_[HashOf(t) & (kResolvedSlots - 1)] = {t, above};
    }
    return above;
}

// The posed world of an object is its plain world turned by its own pose about its own origin,
// after the correction of the nearest posed object above it.
const glm::mat4* DrawList::Correction(Moved& moved) {
    if (moved.corrected) return moved.hasCorrection ? &moved.correction : nullptr;
    moved.corrected = true;
    const Pose pose = PoseOf(moved);
    const int above = NearestAt(moved.transform->parent()).moved;
    const glm::mat4* outer = above >= 0 ? Correction(moved_[static_cast<size_t>(above)]) : nullptr;
    if (pose.IsIdentity()) {
        moved.hasCorrection = outer != nullptr;
        if (outer) moved.correction = *outer;
    } else {
        const glm::mat4& world = moved.transform->localToWorldMatrix();
        moved.correction = world * pose.Matrix() * glm::inverse(world);
        if (outer) moved.correction = *outer * moved.correction;
        moved.hasCorrection = true;
    }
    return moved.hasCorrection ? &moved.correction : nullptr;
}

DrawList::Posed DrawList::PosedWorld(const Transform& transform) {
    const Nearest nearest = NearestAt(&transform);
    Posed posed{transform.localToWorldMatrix(), nearest.silhouette};
    if (nearest.moved >= 0) {
        if (const glm::mat4* correction = Correction(moved_[static_cast<size_t>(nearest.moved)]))
            posed.world = *correction * posed.world;
    }
    return posed;
}

void DrawList::AddMesh(const MeshRenderer& mesh) {
    if (mesh.colour.a <= 0.0f) return;
    const bool solid = mesh.colour.a >= 1.0f;
    const bool casts = solid && mesh.castShadows;
    const Transform& transform = mesh.transform();
    // Most of a big scene is out of sight: a first look without the poses, which move parts
    // only so far, spares working them out. A sphere that holds the posed one fails the tests
    // below wherever the posed one does.
    if (culling_) {
        const glm::mat4& plain = transform.localToWorldMatrix();
        const glm::vec3 at{plain[3]};
        const glm::vec3 plainScaled = ScaledSize(plain, mesh.size);
        const float radius = BoundingRadius(plainScaled);
        const float reach = radius + kPoseReach;
        if (!Inside(viewPlanes_, at, reach) &&
            !(casts &&
              LargeEnoughToCast(kPoseGrowth * radius, kPoseGrowth * MiddleExtent(plainScaled)) &&
              Inside(lightPlanes_, at, reach) && ShadowInView(at, reach)))
            return;
    }
    const Posed posed = PosedWorld(transform);
    MeshKey key;
    const DrawInstance instance = Place(posed.world, mesh.shape, mesh.size, mesh.colour, key);
    const glm::vec3 centre{posed.world[3]};
    const glm::vec3 scaled = ScaledSize(posed.world, mesh.size);
    const float radius = BoundingRadius(scaled);
    const bool round = IsRound(key.shape);
    const float roundWidth = round ? RoundWidth(key.shape, scaled) : 0.0f;
    if (casts) {
        if (!culling_) {
            Add(shadowCasters_, shadowIndex_, key, true, instance);
        } else if (LargeEnoughToCast(radius, MiddleExtent(scaled)) &&
                   Inside(lightPlanes_, centre, radius) && ShadowInView(centre, radius)) {
            AddShadowCaster(posed.world, mesh, key, instance,
                            round ? roundWidth * view_.shadowTexelsPerMetre : 0.0f);
        }
    }
    if (culling_ && !Inside(viewPlanes_, centre, radius)) return;
    const float distance = glm::distance(view_.viewer, centre);
    if (culling_ && round) {
        const float pixels = roundWidth * view_.focalPixels / std::max(distance, 1e-3f);
        key.detail = DetailFor(pixels, kFullDetailPixels, kCoarseDetailPixels, kTinyDetailPixels);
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
        key.detail = DetailFor(roundTexels, FLT_MAX, kCoarseShadowTexels, 0.0f);
        Add(shadowCasters_, shadowIndex_, key, true, instance);
    } else {
        MeshKey box;
        Add(shadowCasters_, shadowIndex_, box, true,
            Place(world, PrimitiveShape::Box, mesh.size, mesh.colour, box));
    }
}

bool DrawList::LargeEnoughToCast(float radius, float width) const {
    return width >= view_.smallestShadowCaster &&
           2.0f * radius * view_.shadowTexelsPerMetre >= kLeastShadowTexels;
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
        key.detail = DetailFor(pixels, kFullDetailPixels, kCoarseDetailPixels, kTinyDetailPixels);
    }
    pendingSeeThrough_.push_back({key, true, instance, distance});
}

void DrawList::Add(std::vector<DrawBatch>& batches, std::vector<int>& index, const MeshKey& key,
                   bool castShadows, const DrawInstance& instance) {
    if (index.empty()) index.assign(kBatchSlots, -1);
    int& place = index[static_cast<size_t>(BatchSlot(key, castShadows))];
    if (place < 0) {
        place = static_cast<int>(batches.size());
        batches.push_back({key, castShadows, false, {}});
    }
    batches[static_cast<size_t>(place)].instances.push_back(instance);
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
            if (culling_) {
                SortInstances(batch.instances, [viewer](const DrawInstance& instance) {
                    return DistanceSquared(viewer, instance);
                });
            }
            continue;
        }
        // Ground layers lie on each other (paths and plots on the field): the upper ones
        // first, so the depth test spares the pixels of those under them.
        SortInstances(batch.instances,
                      [](const DrawInstance& instance) { return -instance.model[3].y; });
    }
    IndexBatches(solid_, solidIndex_);
    IndexBatches(shadowCasters_, shadowIndex_);
    GroupSeeThrough();
}

template <class Key>
void DrawList::SortKeys(size_t count, Key key) {
    sortKeys_.clear();
    for (size_t i = 0; i < count; ++i)
        sortKeys_.emplace_back(key(i), static_cast<uint32_t>(i));
    std::sort(sortKeys_.begin(), sortKeys_.end());
}

template <class Key>
void DrawList::SortInstances(std::vector<DrawInstance>& instances, Key key) {
    SortKeys(instances.size(), [&](size_t i) { return key(instances[i]); });
    sorted_.clear();
    for (const auto& [value, place] : sortKeys_)
        sorted_.push_back(instances[place]);
    instances.swap(sorted_);
}

void DrawList::IndexBatches(const std::vector<DrawBatch>& batches, std::vector<int>& index) {
    index.assign(kBatchSlots, -1);
    for (size_t i = 0; i < batches.size(); ++i)
        index[static_cast<size_t>(BatchSlot(batches[i].mesh, batches[i].castShadows))] =
            static_cast<int>(i);
}

void DrawList::GroupSeeThrough() {
    SortKeys(pendingSeeThrough_.size(),
             [this](size_t i) { return -pendingSeeThrough_[i].distance; });
    for (const auto& [farFirst, place] : sortKeys_) {
        const SeeThrough& item = pendingSeeThrough_[place];
        if (seeThrough_.empty() || seeThrough_.back().mesh != item.mesh ||
            seeThrough_.back().glow != item.glow) {
            seeThrough_.push_back({item.mesh, false, item.glow, {}});
        }
        seeThrough_.back().instances.push_back(item.instance);
    }
}

}  // namespace stackfort
