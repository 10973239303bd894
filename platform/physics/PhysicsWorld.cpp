// The physics world's public face: layers, gravity, queries and the scene section; the Bullet
// side is BulletWorld.

#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletWorld.h"

namespace stackfort {

namespace {

// A ray longer than this is cut: Bullet's broadphase works in float.
constexpr float kLongestRay = 1e6f;

}  // namespace

// ---- Queries ----

namespace {

// Into a buffer the world keeps from query to query.
class BoundsCollector : public btBroadphaseAabbCallback {
public:
    // Clearing keeps the buffer's capacity, so later queries can reuse its memory. The collector
    // refers to the buffer instead of owning it, so the buffer must outlive it and serve one
    // collector at a time.
    explicit BoundsCollector(std::vector<const btCollisionObject*>& buffer) : found(buffer) {
        found.clear();
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // These are candidates by bounding box alone; OverlapSphere still checks layers, triggers
        // and the exact shape.
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*>& found;
};

bool QueryAccepts(const ColliderEntry& entry, uint32_t layerMask, bool includeTriggers) {
    return (layerMask & LayerMatrix::Bit(entry.layer)) != 0 && (includeTriggers || !entry.trigger);
}

// The nearest accepted leaf along a ray.
class RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(uint32_t layerMask, bool includeTriggers)
        : layerMask_(layerMask), includeTriggers_(includeTriggers) {}

    // Takes the place of Bullet's own group and mask test. A collider's object stands for one
    // entry and is judged completely here. A body's object may hold parts on different layers, so
    // it passes when any of its layer bits is in the mask, and addSingleResult then judges the
    // part that was hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        switch (object->getUserIndex()) {
            case kColliderOwner:
                return QueryAccepts(*static_cast<const ColliderEntry*>(object->getUserPointer()),
                                    layerMask_, includeTriggers_);
            case kBodyOwner:
                return (static_cast<const BodyEntry*>(object->getUserPointer())->layerBits &
                        layerMask_) != 0;
            default:
                return false;
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        // For a compound shape Bullet puts the child's index in m_triangleIndex; without shape
        // info, -1 stands for no child.
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* leaf = BulletWorld::Leaf(result.m_collisionObject, child);
        if (!leaf || !QueryAccepts(*leaf, layerMask_, includeTriggers_)) {
            // Returning the fraction unchanged keeps the ray at its present length, so a rejected
            // part does not hide an accepted one behind it.
            return m_closestHitFraction;
        }
        // Shortening the ray makes Bullet pass over anything farther away, so the last hit stored
        // is the nearest.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        hit = leaf;
        // The normal may arrive in the object's own space; the object's rotation then turns it
        // into world space.
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_collisionObject->getWorldTransform().getBasis() *
                                          result.m_hitNormalLocal;
        return result.m_hitFraction;
    }

    ColliderEntry* hit = nullptr;
    btVector3 normal{0.0f, 0.0f, 0.0f};

private:
    uint32_t layerMask_;
    bool includeTriggers_;
};

}  // namespace

// ---- Scene section ----

namespace {

// Switches off collision for each valid pair and carries on past bad ones, so one call reports the
// problems of the whole list. Pairs read before or after a bad entry still take effect, even
// though the result is false.
bool ReadIgnoredPairs(Scene& scene, PhysicsWorld& world, const Json& ignore,
                      const std::function<void(std::string)>& error) {
    if (!ignore.is_array()) {
        error("ignore: expected a list of layer pairs like [[\"Player\", \"Enemy\"]]");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < ignore.size(); ++i) {
        const Json& pair = ignore[i];
        const std::string where = fmt::format("ignore[{}]", i);
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            error(where + ": expected two layer names, got " + pair.dump());
            ok = false;
            continue;
        }
        int indices[2];
        bool known = true;
        // Both names are looked up before the pair is given up, so two unknown names give two
        // errors.
        for (int side = 0; side < 2; ++side) {
            const std::string name = pair[side].get<std::string>();
            indices[side] = scene.LayerIndex(name);
            if (indices[side] < 0) {
                error(fmt::format("{}: unknown layer \"{}\"", where, name));
                known = false;
            }
        }
        if (!known) {
            ok = false;
            continue;
        }
        world.SetLayerCollision(indices[0], indices[1], false);
    }
    return ok;
}

// Gravity is applied as a whole or not at all: one bad component leaves the world's current value
// in place.
bool ReadGravity(PhysicsWorld& world, const Json& gravity,
                 const std::function<void(std::string)>& error) {
    // The order of the checks matters: the size is read once the value is known to be an array,
    // and get is called on numbers alone, as it throws for other types. A value such as 1e39 is a
    // valid double but exceeds the float range, so it is refused here.
    const bool valid =
        gravity.is_array() && gravity.size() == 3 &&
        std::all_of(gravity.begin(), gravity.end(), [](const Json& v) {
            // Finite, and finite still as a float.
            return v.is_number() && std::abs(v.get<double>()) <= static_cast<double>(FLT_MAX);
        });
    if (!valid) {
        error("gravity: expected three numbers [x, y, z], got " + gravity.dump());
        return false;
    }
    world.SetGravity({gravity[0].get<float>(), gravity[1].get<float>(), gravity[2].get<float>()});
    return true;
}

}  // namespace

bool PhysicsWorld::Configure(Scene& scene, const Json& section,
                             const std::function<void(std::string)>& error) {
    if (!section.is_object()) {
        error("expected an object like {\"ignore\": [[\"Player\", \"Enemy\"]]}");
        return false;
    }
    PhysicsWorld& world = scene.System<PhysicsWorld>();
    bool ok = true;
    for (const auto& [key, value] : section.items()) {
        if (key == "ignore") {
            // The reader stands left of the && so that it runs even when an earlier key failed;
            // the other way round, its section would be skipped and its errors lost.
            ok = ReadIgnoredPairs(scene, world, value, error) && ok;
        } else if (key == "gravity") {
            ok = ReadGravity(world, value, error) && ok;
        } else {
            error(fmt::format("unknown key \"{}\" (expected \"ignore\" or \"gravity\")", key));
            ok = false;
        }
    }
    return ok;
}

// ---- The public face ----

PhysicsWorld::PhysicsWorld(Scene&) : impl_(std::make_unique<BulletWorld>()) {}

// Defined here, where BulletWorld is a complete type, because unique_ptr needs that to delete it
// and the header just declares the name.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    // The scene names layers and the loader resolves them: an index out of range is a
    // programming error.
    const bool valid = LayerMatrix::IsValid(layerA) && LayerMatrix::IsValid(layerB);
    STACKFORT_ASSERT(valid, "layers {} and {} are not both 0 to 31", layerA, layerB);
    // Checked again so that a run that continues past the assertion logs the mistake and leaves
    // the matrix as it was.
    if (!valid) {
        LogError("physics", "layers {} and {} are not both 0 to 31; the pair is unchanged", layerA,
                 layerB);
        return;
    }
    impl_->SetLayerCollision(layerA, layerB, collide);
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    return impl_->layers().Collide(layerA, layerB);
}

// An invalid layer gives 0, which adds nothing to a mask, so combining it with other bits is
// harmless. Layer 3 gives 8.
uint32_t PhysicsWorld::LayerBit(int layer) {
    return LayerMatrix::IsValid(layer) ? LayerMatrix::Bit(layer) : 0;
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity();
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    impl_->SetGravity(gravity);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius,
                                                   uint32_t layerMask, bool includeTriggers) {
    std::vector<Collider*> found;
    OverlapSphere(centre, radius, found, layerMask, includeTriggers);
    return found;
}

void PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, std::vector<Collider*>& found,
                                 uint32_t layerMask, bool includeTriggers) {
    // Emptied before the input is checked, so a bad radius or centre gives an empty answer and not
    // the results of the previous query.
    found.clear();
    if (!std::isfinite(radius) || radius < 0.0f || !std::isfinite(centre.x) ||
        !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
        return;
    }
    impl_->PrepareQuery();
    BoundsCollector bounds(impl_->queryScratch());
    // The search box is the cube around the sphere, so it also catches colliders near its corners.
    // With radius 2 at the origin, a tiny collider at (1.9, 1.9, 1.9) lies inside the cube but
    // about 3.3 away, and the exact test below drops it.
    const btVector3 reach(radius, radius, radius);
    impl_->broadphase().aabbTest(ToBullet(centre) - reach, ToBullet(centre) + reach, bounds,
                                 layerMask, includeTriggers);
    // Shared by lone colliders and the parts of a body. The centre is first brought into the
    // leaf's own space, because OverlapsSphere expects boxes and capsules aligned to the axes
    // there.
    const auto test = [&](const ColliderEntry& leaf) {
        if (!QueryAccepts(leaf, layerMask, includeTriggers)) return;
        if (leaf.geometry.OverlapsSphere(BulletWorld::InShapeSpace(leaf, centre), radius)) {
            found.push_back(leaf.collider);
        }
    };
    for (const btCollisionObject* object : bounds.found) {
        if (object->getUserIndex() == kColliderOwner) {
            test(*static_cast<const ColliderEntry*>(object->getUserPointer()));
        } else if (object->getUserIndex() == kBodyOwner) {
            // Parts are tested one by one, so a body can contribute several colliders, or none
            // when just its overall bounds touch the cube.
            for (const ColliderEntry* part :
                 static_cast<const BodyEntry*>(object->getUserPointer())->parts) {
                test(*part);
            }
        }
    }
    // The order in which the broadphase returns objects depends on its internal tree; sorting by
    // creation index gives callers a repeatable order.
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) {
        return a->creationIndex() < b->creationIndex();
    });
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, uint32_t layerMask,
                                                bool includeTriggers) {
    const float length = glm::length(direction);
    // Too short a direction cannot be normalized reliably. The negated comparison also turns away
    // a NaN maxDistance, which a plain test for zero or less would let through.
    if (!std::isfinite(length) || length < 1e-6f || !(maxDistance > 0.0f)) return std::nullopt;
    // An infinite maxDistance is accepted and becomes the longest ray, which keeps the end point
    // computed below finite for ordinary origins.
    const float distance = std::min(maxDistance, kLongestRay);
    const glm::vec3 unit = direction / length;
    impl_->PrepareQuery();
    RayCallback callback(layerMask, includeTriggers);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * distance);
    impl_->collisionWorld().rayTest(from, to, callback);
    if (!callback.hit) return std::nullopt;
    RaycastHit hit;
    // The fraction is relative to the shortened ray, not to the caller's maxDistance or the length
    // of direction. With a distance of 50, a fraction of 0.2 gives a hit at 10.
    hit.distance = callback.m_closestHitFraction * distance;
    hit.point = origin + unit * hit.distance;
    hit.normal = glm::normalize(ToGlm(callback.normal));
    hit.collider = callback.hit->collider;
    return hit;
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncTransforms();
}

size_t PhysicsWorld::colliderCount() const {
    return impl_->colliderCount();
}

size_t PhysicsWorld::contactCount() const {
    return impl_->contactCount();
}

void PhysicsWorld::OnFixedStep(float step) {
    impl_->Step(step);
}

void PhysicsWorld::Add(Collider& collider) {
    // A collider that already has a world is left alone, so adding it twice does not register it
    // twice.
    if (collider.world_) return;
    collider.world_ = this;
    impl_->Add(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    if (collider.world_ != this) return;
    // With world_ cleared, the collider's destructor finds no world and does not remove it a
    // second time.
    collider.world_ = nullptr;
    impl_->Remove(collider, true);
}

// Called from the collider's destructor, when the derived class is already destroyed. From here on
// nothing may call shape() on it, which is pure virtual at that point.
void PhysicsWorld::Discard(Collider& collider) {
    if (collider.world_ != this) return;
    collider.world_ = nullptr;
    impl_->Remove(collider, false);
}

// Needs a registered collider; ShapeChanged and OnLayerChanged check world_ before they call this
// and its layer counterpart.
void PhysicsWorld::MarkChanged(Collider& collider) {
    impl_->MarkChanged(collider);
}

void PhysicsWorld::MarkLayerChanged(Collider& collider) {
    impl_->MarkLayerChanged(collider);
}

void PhysicsWorld::Add(Rigidbody& body) {
    if (body.world_) return;
    body.world_ = this;
    impl_->Add(body);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    if (body.world_ != this) return;
    body.world_ = nullptr;
    impl_->Remove(body);
}

void PhysicsWorld::ApplySettings(Rigidbody& body) {
    impl_->ApplySettings(body);
}

// While the body has an entry, the simulation holds the current velocity; otherwise the value
// stored on the Rigidbody is the answer.
glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& body) const {
    return body.entry_ ? ToGlm(impl_->Motion(*body.entry_).getLinearVelocity()) : body.velocity_;
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, glm::vec3 velocity) {
    // Bullet applies the locks to forces and contacts, not to velocities set directly.
    if (body.entry_ && !body.isKinematic()) {
        btRigidBody& target = *body.entry_->body;
        // The factor is 0 on a locked axis and 1 on a free one: velocity (3, 4, 5) with Y locked
        // becomes (3, 0, 5).
        target.setLinearVelocity(ToBullet(velocity) * target.getLinearFactor());
    }
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& body) const {
    return body.entry_ ? ToGlm(impl_->Motion(*body.entry_).getAngularVelocity())
                       : body.angularVelocity_;
}

// Kinematic bodies and bodies without an entry are left untouched, as in SetBodyVelocity; the
// angular factor removes spin about locked axes.
void PhysicsWorld::SetBodyAngularVelocity(Rigidbody& body, glm::vec3 velocity) {
    if (body.entry_ && !body.isKinematic()) {
        btRigidBody& target = *body.entry_->body;
        target.setAngularVelocity(ToBullet(velocity) * target.getAngularFactor());
    }
}

void PhysicsWorld::AddBodyForce(Rigidbody& body, glm::vec3 force, ForceMode mode) {
    if (!body.entry_ || body.isKinematic()) return;
    btRigidBody& target = *body.entry_->body;
    const btVector3 value = ToBullet(force);
    switch (mode) {
        case ForceMode::Force:
            // Bullet gathers forces and turns them into velocity during the step, so the effect
            // depends on mass and step length.
            target.applyCentralForce(value);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's later division by it: an acceleration of 3
            // on a mass of 2 is applied as force 6 and still accelerates the body by 3.
            target.applyCentralForce(value * target.getMass());
            break;
        case ForceMode::Impulse:
            // An impulse changes the velocity at once, by its value divided by the mass.
            target.applyCentralImpulse(value);
            break;
        case ForceMode::VelocityChange:
            // Adds to the velocity whatever the mass. The factor has to be applied by hand here,
            // while applyCentralForce and applyCentralImpulse apply it themselves.
            target.setLinearVelocity(target.getLinearVelocity() + value * target.getLinearFactor());
            break;
    }
}

// Records a target and moves nothing yet. A null argument leaves that half as it was, so a
// position from one call and a rotation from the next can be pending together.
void PhysicsWorld::MoveBody(Rigidbody& body, const glm::vec3* position, const glm::quat* rotation) {
    if (!body.entry_) return;
    BodyEntry& entry = *body.entry_;
    if (position) entry.movePosition = *position;
    if (rotation) entry.moveRotation = *rotation;
    entry.movePending = entry.movePosition || entry.moveRotation;
}

}  // namespace stackfort
