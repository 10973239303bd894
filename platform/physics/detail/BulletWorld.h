#pragma once

// Private to the physics world: Bullet's side of it. Included only by platform .cpp files.
//
// Representation: a static collider, and a trigger attached to a rigid body, is one Bullet
// collision object of its own. A rigid body is one btRigidBody whose compound shape holds its
// solid colliders (its own object's and its descendants' without a body of their own); the
// compound's child i is the body's parts[i]. Every leaf shape points back at its entry, so
// contact points (which carry child indices) and query hits map to colliders.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/ObjectPool.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/ContactTracker.h"
#include "platform/physics/detail/GridBroadphase.h"
#include "platform/physics/detail/LayerMatrix.h"
#include "platform/physics/detail/PairCache.h"
#include "platform/physics/detail/ShortList.h"
#include "platform/physics/detail/SolidTouch.h"

namespace stackfort {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct BodyEntry;

// ---- Conversions ----

inline btVector3 ToBullet(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBullet(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline btTransform ToBullet(glm::vec3 position, glm::quat rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Where a shape stands in the world.
struct PhysicsPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline btTransform ToBullet(const PhysicsPose& pose) {
    return ToBullet(pose.position, pose.rotation);
}
inline PhysicsPose ToPose(const btTransform& t) {
    return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())};
}

// What a Bullet collision object's user index says its user pointer is.
enum PhysicsOwner : int { kNoOwner = 0, kColliderOwner = 1, kBodyOwner = 2 };

// Bullet's objects and shapes each start a cache line: the fields a step reads of one (its pose,
// its proxy and shape, its flags) fall into as few lines as they can, whatever lies before it.
template <class T>
using LinePool = ObjectPool<T, 64, 64>;

// ---- Shapes ----

// A leaf shape, returned to the pool of its concrete kind.
struct ShapeDeleter {
    void (*destroy)(void* pool, btConvexShape* shape) = nullptr;
    void* pool = nullptr;
    void operator()(btConvexShape* shape) const { destroy(pool, shape); }
};
using ShapePtr = std::unique_ptr<btConvexShape, ShapeDeleter>;

// One pool per kind of leaf shape, so that a crowd's shapes lie in the order they were made.
class ShapePools {
public:
    template <class Shape, class... Args>
    ShapePtr Make(Args&&... args) {
        auto& pool = std::get<LinePool<Shape>>(pools_);
        return ShapePtr(pool.Create(std::forward<Args>(args)...),
                        ShapeDeleter{&Destroy<Shape>, &pool});
    }

private:
    template <class Shape>
    static void Destroy(void* pool, btConvexShape* shape) {
        static_cast<LinePool<Shape>*>(pool)->Destroy(static_cast<Shape*>(shape));
    }

    std::tuple<LinePool<btBoxShape>, LinePool<btSphereShape>, LinePool<btCapsuleShape>,
               LinePool<btCapsuleShapeX>, LinePool<btCapsuleShapeZ>>
        pools_;
};

// ---- Entries ----

// Whether an object's bounds wait to be refreshed, and whether it sweeps: kept by its entry, in
// the line the sync reads, rather than in Bullet's object.
struct BoundsState {
    bool listed = false;    // in BulletWorld's list of stale bounds
    bool canSweep = false;  // the entry's sweepFrom holds the pose of the previous step
};

// What a registered collider became in Bullet. What every step's sync reads fills the first
// cache line, so that a crowd's sync touches one line of each entry.
struct alignas(64) ColliderEntry {
    const Transform* transform = nullptr;     // the collider's own
    LinePool<btCollisionObject>::Ptr object;  // when not a part
    BodyEntry* body = nullptr;                // the rigid body it moves with, when attached
    const Transform* parent = nullptr;  // the object's parent when built: a new one re-attaches
    int layer = 0;
    bool part = false;  // a solid child of the body's compound
    bool trigger = false;
    BoundsState bounds;
    glm::vec3 scale{1.0f};   // lossy scale the shape was built for
    glm::vec3 center{0.0f};  // the collider's, as built

    // What queries and trigger pairs read, in the second and third lines.
    Collider* collider = nullptr;
    PhysicsPose pose;                                // where that object was placed last
    ColliderShape geometry;                          // scaled, sanitised
    btTransform local = btTransform::getIdentity();  // a part's pose in its body's space

    BulletWorld* world = nullptr;
    ShapePtr shape;                  // freed after the object holding it (TearDown)
    float breakingThreshold = 0.0f;  // its object's share (SolidTouch), when not a part
    bool dirty = false;              // listed to be (re)built before the next use
    bool relayered = false;          // listed: its object's layer changed
    size_t index = 0;                // in BulletWorld's colliders until the next compaction
    btTransform sweepFrom = btTransform::getIdentity();
};

// What a registered rigid body became in Bullet. The first cache line is what every step's
// sync reads, the second what it writes of a kinematic body, the third the lists it walks and
// the layers pairs are filtered by.
struct alignas(64) BodyEntry {
    Transform* transform = nullptr;  // the rigid body's own
    LinePool<btRigidBody>::Ptr body;
    glm::vec3 transformPosition{0.0f};  // the transform as read back after the last write
    glm::quat transformRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The settings as last applied (isKinematic, continuousDetection).
    bool kinematic = false;
    bool continuous = false;
    bool motionPending = false;
    bool movePending = false;  // movePosition or moveRotation holds a value
    BoundsState bounds;
    float motionStep = 0.0f;
    // A kinematic body's motion over the last step, turned into velocities when they are asked
    // for or a dynamic body may meet it.
    btTransform motionFrom = btTransform::getIdentity();
    ShortList<ColliderEntry> parts;     // compound child i is parts[i]; in creation order
    ShortList<ColliderEntry> triggers;  // attached triggers, objects of their own
    uint32_t layerBits = 0;             // union over the parts
    uint32_t layerMask = 0;
    float breakingThreshold = 0.0f;           // its compound's share (SolidTouch)
    LinePool<btCompoundShape>::Ptr compound;  // freed after the body that holds it (see below)

    Rigidbody* rigidbody = nullptr;
    bool dirty = false;  // listed: its compound must be rebuilt
    // The simulated pose last written to the transform; a kinematic body's is its transform's.
    glm::vec3 bulletPosition{0.0f};
    glm::quat bulletRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<glm::vec3> movePosition;
    std::optional<glm::quat> moveRotation;
    size_t index = 0;                     // in BulletWorld's bodies until the next compaction
    std::vector<ShapePtr> retiredShapes;  // freed with the old compound
    btTransform sweepFrom = btTransform::getIdentity();  // while it can sweep

    ~BodyEntry() { body.reset(); }  // before the compound it holds
};

// Bullet's side of the physics world: what colliders and bodies became there, kept in step
// with the scene's transforms.
class BulletWorld {
public:
    BulletWorld();
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // Membership. A collider leaving with `exits` ends its contacts with Exit callbacks,
    // without them when it is being freed.
    void Add(Collider& collider);
    void Remove(Collider& collider, bool exits);
    void MarkChanged(Collider& collider);
    // Its object's layer changed: taken up by the next sync.
    void MarkLayerChanged(Collider& collider);
    void Add(Rigidbody& rigidbody);
    void Remove(Rigidbody& rigidbody);
    void ApplySettings(Rigidbody& rigidbody);

    // Rules
    void SetLayerCollision(int layerA, int layerB, bool collide);
    const LayerMatrix& layers() const { return layers_; }
    void SetGravity(glm::vec3 gravity);
    glm::vec3 gravity() const { return gravity_; }

    // Time
    void Step(float step);
    void SyncTransforms();
    // The body's velocities, brought up to date.
    const btRigidBody& Motion(BodyEntry& entry);

    // Queries: structure built and bounds current first.
    void PrepareQuery();
    btCollisionWorld& collisionWorld() { return *world_; }
    GridBroadphase& broadphase() { return *broadphase_; }
    std::vector<const btCollisionObject*>& queryScratch() { return queryScratch_; }
    static ColliderEntry* Leaf(const btCollisionObject* object, int childIndex);
    // A point in the space of the leaf's shape (ColliderShape's tests), by the pose it was
    // placed at last.
    static glm::vec3 InShapeSpace(const ColliderEntry& entry, glm::vec3 point);
    size_t colliderCount() const;
    size_t contactCount() const { return tracker_.pairCount(); }

    // Pair rules, asked by Bullet while it pairs objects and their children.
    bool ObjectsMeet(const btCollisionObject* a, const btCollisionObject* b) const;
    bool LeavesMeet(const ColliderEntry& a, const ColliderEntry& b) const;
    // Called by the narrow phase; true when it found the pair's touches itself.
    bool OverlapTriggers(const btCollisionObject& a, const btCollisionObject& b);
    bool TouchSolids(const btCollisionObject& a, const btCollisionObject& b);

private:
    // Calls visit(x, y) for every pair of a's and b's leaves that meet, until one returns false;
    // whether none did.
    template <typename Visit>
    bool ForEachMeetingLeafPair(const btCollisionObject& a, const btCollisionObject& b,
                                Visit visit) const;

    // Building
    void TearDown(ColliderEntry& entry);
    void Build(ColliderEntry& entry);
    void BuildShape(ColliderEntry& entry);
    void BuildStandalone(ColliderEntry& entry);
    void MarkTriggerProxy(btCollisionObject& object);
    void AttachPart(ColliderEntry& entry, BodyEntry& body);
    void DetachAll(BodyEntry& entry);
    void RebuildCompound(BodyEntry& entry);
    void ApplySettings(BodyEntry& entry);
    void MarkSubtreeDirty(GameObject& object);
    void NeedsBuild(ColliderEntry& entry);
    void NeedsRebuild(BodyEntry& entry);
    void RebuildPendingBodies();
    void Compact();

    // Syncing
    void BuildPending();
    void Sync(float step);
    void ApplyLayerChanges();
    const std::vector<ColliderEntry*>& Statics();
    void MarkSweeping(BodyEntry& entry);
    void SyncBody(BodyEntry& entry, float step);
    void ResolveMotion();
    void SyncCollider(ColliderEntry& entry);
    void SyncPart(ColliderEntry& entry);
    void SyncStandalone(ColliderEntry& entry);
    void SyncCarried(ColliderEntry& entry);
    void RefreshFilters();
    void Refilter(btCollisionObject& object, uint32_t bits, uint32_t mask);
    void WriteBackDynamicBodies();
    void MarkAabbStale(BodyEntry& entry);
    void MarkAabbStale(ColliderEntry& entry);
    void MarkAabbStale(btCollisionObject& object, BoundsState& state, const btTransform& sweepFrom);
    void ForgetStaleAabb(btCollisionObject& object, BoundsState& state);
    void RefreshStaleAabbs(bool stepping);
    void RefreshAabb(btCollisionObject& object);
    void SetSweptAabb(btCollisionObject& object, const btTransform& from);

    // Stepping
    void ForgetUnsolvedContactPoints();
    void CollectContacts();
    void CollectSweeps(std::vector<ContactTracker::Contact>& contacts);
    ColliderEntry* FirstSweepHit(ColliderEntry& mover, const btTransform& from,
                                 const btTransform& to, btScalar& fraction);

    static BodyEntry* BodyOf(const btCollisionObject* object);
    static float BreakingThresholdOf(const btCollisionObject& object);
    int ValidLayer(const ColliderEntry& entry) const;
    static PhysicsPose ColliderPose(const ColliderEntry& entry);
    static btTransform LocalPose(const ColliderEntry& part);

    LayerMatrix layers_;
    ContactTracker tracker_;
    glm::vec3 gravity_ = PhysicsWorld::kDefaultGravity;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<PairCache> pairs_;
    std::unique_ptr<GridBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    // Entries and Bullet's objects of each kind lie in memory in the order they were made, so
    // that the sync's passes over a crowd, in that order too, read memory in order. They outlive
    // the lists below.
    LinePool<btCollisionObject> objectPool_;
    LinePool<btRigidBody> rigidBodyPool_;
    LinePool<btCompoundShape> compoundPool_;
    ShapePools shapePools_;
    ObjectPool<ColliderEntry> colliderPool_;
    ObjectPool<BodyEntry> bodyPool_;
    std::vector<ObjectPool<ColliderEntry>::Ptr> colliders_;  // registration order; null = removed
    std::vector<ObjectPool<BodyEntry>::Ptr> bodies_;
    // What to build before the next use, each listed once (its dirty flag says so).
    std::vector<ColliderEntry*> pendingColliders_;
    std::vector<BodyEntry*> pendingBodies_;
    std::vector<ColliderEntry*> relayered_;  // each listed once (its relayered flag says so)
    std::vector<BodyEntry*> sweepers_;       // continuous kinematic bodies, as of the last sync
    std::vector<ColliderEntry*> rebuilds_;   // found by the sync, built after it
    std::vector<ColliderEntry*> statics_;    // see Statics()
    bool staticsChanged_ = false;
    // The first removed place in colliders_ and bodies_ since the last compaction; SIZE_MAX when
    // none.
    size_t colliderGap_ = SIZE_MAX;
    size_t bodyGap_ = SIZE_MAX;
    bool filtersDirty_ = false;
    // Objects moved since their bounds were computed, each once (its entry's bounds say it is
    // listed), with where a sweep of theirs starts.
    struct StaleBounds {
        btCollisionObject* object;
        BoundsState* state;
        const btTransform* sweepFrom;
    };
    std::vector<StaleBounds> staleAabbs_;
    std::vector<const btCollisionObject*> queryScratch_;
    std::vector<ContactTracker::Contact> contacts_;  // this step's, kept for their room
};

}  // namespace stackfort
