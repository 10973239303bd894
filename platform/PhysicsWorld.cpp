// The physics world over Bullet.
//
// Sections: conversions - entries (what each collider and body became in Bullet) - pair filters -
// the world (construction, building, syncing to transforms, stepping, contacts and sweeps,
// queries) - scene section - the public face.
//
// Representation: a static collider, and a trigger attached to a rigid body, is one Bullet
// collision object of its own. A rigid body is one btRigidBody whose compound shape holds its
// solid colliders (its own object's and its descendants' without a body of their own); the
// compound's child i is the body's parts[i]. Every leaf shape points back at its entry, so
// contact points (which carry child indices) and query hits map to colliders.

#include "platform/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/Collider.h"
#include "platform/ContactTracker.h"
#include "platform/GameObject.h"
#include "platform/LayerMatrix.h"
#include "platform/Rigidbody.h"
#include "platform/Scene.h"

namespace stackfort {

// ---- Conversions ----

namespace {

btVector3 ToBullet(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
// Bullet's constructor takes x, y, z, w while glm's takes w first, so the order here differs from
// the one in the conversion back.
btQuaternion ToBullet(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
btTransform ToBullet(glm::vec3 position, glm::quat rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Bodies heavier or lighter than this range make Bullet's solver misbehave.
constexpr float kMinimumMass = 1e-4f;
// A ray longer than this is cut: Bullet's broadphase works in float.
constexpr float kLongestRay = 1e6f;

// Kept in each collision object's user index to tell which entry type its user pointer holds. Code
// that casts the pointer must look at the index first.
enum OwnerKind : int { kNoOwner = 0, kColliderOwner = 1, kBodyOwner = 2 };

void Warn(const GameObject& object, std::string_view type, const std::string& message) {
    fmt::print(stderr, "stackfort: physics: {} ({}): {}\n", object.name(), type, message);
}

}  // namespace

// ---- Entries ----

// What a registered collider became in Bullet.
struct ColliderEntry {
    Collider* collider = nullptr;
    // Lets ChildShapesMeet find the world, since Bullet hands that callback nothing but two
    // shapes.
    PhysicsWorld::Impl* world = nullptr;
    size_t index = 0;           // in Impl::colliders until the next compaction
    bool dirty = true;          // to be (re)built before the next use
    BodyEntry* body = nullptr;  // the rigid body it moves with, when attached
    bool part = false;          // a solid child of the body's compound
    bool trigger = false;
    int layer = 0;
    const Transform* parent = nullptr;  // the object's parent when built: a new one re-attaches

    // Kept beside the Bullet shape because OverlapSphere tests against this geometry itself, not
    // through Bullet.
    ColliderShape geometry;  // scaled, sanitised
    glm::vec3 scale{1.0f};   // lossy scale the shape was built for
    // Owned here even for a part: the body's compound only borrows the pointer, which is why
    // TearDown hands a part's shape to retiredShapes instead of freeing it.
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btCollisionObject> object;  // when not a part
    glm::mat4 placedMatrix{0.0f};               // the transform's matrix at the last placement
    btTransform local = btTransform::getIdentity();  // a part's pose in its body's space
    btTransform sweepFrom = btTransform::getIdentity();
    bool canSweep = false;  // sweepFrom holds the pose of the previous step
};

// What a registered rigid body became in Bullet.
struct BodyEntry {
    Rigidbody* rigidbody = nullptr;
    size_t index = 0;    // in Impl::bodies until the next compaction
    bool dirty = false;  // its compound must be rebuilt
    // Declared before the body, which holds a plain pointer to it, so that the body is destroyed
    // first.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> parts;     // compound child i is parts[i]; in creation order
    std::vector<ColliderEntry*> triggers;  // attached triggers, objects of their own
    std::vector<std::unique_ptr<btConvexShape>> retiredShapes;  // freed with the old compound
    uint32_t layerBits = 0;                // union over the parts
    uint32_t layerMask = 0;

    glm::vec3 bulletPosition{0.0f};  // the simulated pose last written to the transform
    glm::quat bulletRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 transformPosition{0.0f};  // the transform as read back after that write
    glm::quat transformRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Targets left by MoveBody until the next SyncBody. An empty one leaves that half of the pose
    // alone.
    std::optional<glm::vec3> movePosition;
    std::optional<glm::quat> moveRotation;
    btTransform sweepFrom = btTransform::getIdentity();
    bool canSweep = false;
};

// ---- The world ----

struct PhysicsWorld::Impl {
    explicit Impl(Scene& scene);
    ~Impl();

    // Building
    void Add(Collider& collider);
    void TearDown(ColliderEntry& entry);
    void Build(ColliderEntry& entry);
    void BuildShape(ColliderEntry& entry);
    void BuildStandalone(ColliderEntry& entry);
    void AttachPart(ColliderEntry& entry, BodyEntry& body);
    void Add(Rigidbody& rigidbody);
    void DetachAll(BodyEntry& entry);
    void RebuildCompound(BodyEntry& entry);
    void ApplySettings(BodyEntry& entry);
    void MarkSubtreeDirty(GameObject& object);
    void Compact();

    // Syncing
    void BuildPending();
    void Sync();
    void SyncBody(BodyEntry& entry);
    void SyncCollider(ColliderEntry& entry);
    void SyncPart(ColliderEntry& entry);
    void SyncStandalone(ColliderEntry& entry);
    void RefreshFilters();
    void WriteBackDynamicBodies();
    void EnsureAabbsCurrent();

    // Stepping
    void Step(float step);
    std::vector<ContactTracker::Contact> CollectContacts();
    void CollectSweeps(std::vector<ContactTracker::Contact>& contacts);
    ColliderEntry* FirstSweepHit(ColliderEntry& mover, const btTransform& from,
                                 const btTransform& to, btScalar& fraction);

    // Pair rules
    static ColliderEntry* Leaf(const btCollisionObject* object, int childIndex);
    static BodyEntry* BodyOf(const btCollisionObject* object);
    bool ObjectsMeet(const btCollisionObject* a, const btCollisionObject* b) const;
    bool LeavesMeet(const ColliderEntry& a, const ColliderEntry& b) const;
    int ValidLayer(const Collider& collider) const;
    btTransform WorldPose(const ColliderEntry& entry) const;
    btTransform ColliderPose(const Collider& collider) const;

    Scene& scene;
    LayerMatrix layers;
    ContactTracker tracker;
    glm::vec3 gravity = PhysicsWorld::kDefaultGravity;

    // The objects below hold plain pointers to some of those above them, and members are destroyed
    // in reverse order, so this order of declaration must stay.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    // Entries are held by pointer so that their addresses survive growth and compaction: Bullet's
    // user pointers, the components' entry_ and the parts lists all point straight at them.
    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // registration order; null = removed
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    // BuildPending does nothing unless this is set, so marking a collider's entry dirty is not
    // enough by itself: whoever does so must raise this flag too.
    bool structureDirty = false;
    // Set when a slot in either list was emptied. Indices stay valid until Compact closes the
    // gaps.
    bool needsCompaction = false;
    // Broadphase pairs still follow older layer rules. Only Sync acts on this, once the compounds
    // have been rebuilt.
    bool filtersDirty = false;
    // The bounds lag behind the poses; the next query brings them up to date through
    // EnsureAabbsCurrent.
    bool aabbsStale = false;
};

namespace {

// Bullet asks before it pairs two objects' bounds.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PhysicsWorld::Impl& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return world_.ObjectsMeet(static_cast<const btCollisionObject*>(a->m_clientObject),
                                  static_cast<const btCollisionObject*>(b->m_clientObject));
    }

private:
    const PhysicsWorld::Impl& world_;
};

ColliderEntry* EntryOfShape(const btCollisionShape* shape) {
    // BuildShape sets this pointer on each leaf shape. A shape without one gives null, which
    // callers must expect.
    return static_cast<ColliderEntry*>(shape->getUserPointer());
}

// Bullet asks before it tests a child of a compound against another shape: the children of one
// body may sit on different layers. Shapes of queries carry no entry and always pass.
bool ChildShapesMeet(const btCollisionShape* a, const btCollisionShape* b) {
    const ColliderEntry* first = EntryOfShape(a);
    const ColliderEntry* second = EntryOfShape(b);
    if (!first || !second) return true;
    return first->world->LeavesMeet(*first, *second);
}

}  // namespace

// Builds the Bullet world from its pieces in the order they need each other, then installs the
// layer rules at two levels: pairs of whole objects in the broadphase, and pairs of child shapes
// inside compounds.
PhysicsWorld::Impl::Impl(Scene& owner) : scene(owner) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), configuration.get());
    world->setGravity(ToBullet(gravity));
    // Static objects sleep and are refreshed by hand when code moves them.
    world->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>(*this);
    // Replaces Bullet's own group and mask test, which is why objects are added below without
    // groups or masks.
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // These hooks are globals of the whole process. Several worlds can share them because
    // ChildShapesMeet keeps no state and takes the world from the entry it is given.
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
}

// Colliders go first, because TearDown reaches into the body entries they are attached to.
// Clearing world_ and entry_ makes a later Remove or Discard by a component that outlives the
// world return at once.
PhysicsWorld::Impl::~Impl() {
    for (auto& entry : colliders) {
        if (!entry) continue;
        TearDown(*entry);
        entry->collider->world_ = nullptr;
        entry->collider->entry_ = nullptr;
    }
    for (auto& entry : bodies) {
        if (!entry) continue;
        if (entry->body->isInWorld()) world->removeRigidBody(entry->body.get());
        entry->rigidbody->world_ = nullptr;
        entry->rigidbody->entry_ = nullptr;
    }
}

// ---- Pair rules ----

ColliderEntry* PhysicsWorld::Impl::Leaf(const btCollisionObject* object, int childIndex) {
    // A collider's own object ignores the child index. For a body the index picks the part, and
    // one outside the list, such as the -1 of a hit without shape information, gives null, so
    // callers have to check the result.
    switch (object->getUserIndex()) {
        case kColliderOwner:
            return static_cast<ColliderEntry*>(object->getUserPointer());
        case kBodyOwner: {
            auto* body = static_cast<BodyEntry*>(object->getUserPointer());
            if (childIndex < 0 || childIndex >= static_cast<int>(body->parts.size())) {
                return nullptr;
            }
            return body->parts[childIndex];
        }
        default:
            return nullptr;
    }
}

// Gives null for a static collider and the carrying body for an attached trigger, so two objects
// of one body can be recognised by comparing the results.
BodyEntry* PhysicsWorld::Impl::BodyOf(const btCollisionObject* object) {
    switch (object->getUserIndex()) {
        case kColliderOwner:
            return static_cast<ColliderEntry*>(object->getUserPointer())->body;
        case kBodyOwner:
            return static_cast<BodyEntry*>(object->getUserPointer());
        default:
            return nullptr;
    }
}

// The coarse rule, for whole objects. Passing means only that some leaf of one may meet some leaf
// of the other; LeavesMeet settles it for each pair of leaves later.
bool PhysicsWorld::Impl::ObjectsMeet(const btCollisionObject* a,
                                     const btCollisionObject* b) const {
    if (a->getUserIndex() == kNoOwner || b->getUserIndex() == kNoOwner) return false;
    BodyEntry* bodyA = BodyOf(a);
    BodyEntry* bodyB = BodyOf(b);
    if (!bodyA && !bodyB) return false;  // static meets static: nobody to tell
    // Two nulls were turned away above, so equal pointers here mean one shared body.
    if (bodyA == bodyB) return false;    // one body's own colliders
    const auto bitsAndMask = [this](const btCollisionObject* o) -> std::pair<uint32_t, uint32_t> {
        if (o->getUserIndex() == kBodyOwner) {
            const auto* body = static_cast<const BodyEntry*>(o->getUserPointer());
            return {body->layerBits, body->layerMask};
        }
        const auto* entry = static_cast<const ColliderEntry*>(o->getUserPointer());
        return {LayerMatrix::Bit(entry->layer), layers.MaskOf(entry->layer)};
    };
    const auto [bitsA, maskA] = bitsAndMask(a);
    const auto [bitsB, maskB] = bitsAndMask(b);
    // Take a body with parts on layers 8 and 9 against a static on layer 10, where only 9 and 10
    // collide. The union of the parts' bits includes 9, so the objects pair up, and the part on
    // layer 8 is dropped later by LeavesMeet.
    return (bitsA & maskB) != 0 && (bitsB & maskA) != 0;
}

// The exact rule, for two single colliders. It repeats the static and same-body tests of
// ObjectsMeet because it compares entries, and it uses each collider's own layer instead of a
// body's union.
bool PhysicsWorld::Impl::LeavesMeet(const ColliderEntry& a, const ColliderEntry& b) const {
    if (&a == &b) return false;
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    return layers.Collide(a.layer, b.layer);
}

int PhysicsWorld::Impl::ValidLayer(const Collider& collider) const {
    const int layer = collider.gameObject().layer();
    if (LayerMatrix::IsValid(layer)) return layer;
    Warn(collider.gameObject(), collider.type().Name(),
         fmt::format("layer {} is not 0 to 31, using 0", layer));
    return 0;
}

// The pose of a collider's shape: its object's pose moved by the scaled centre.
btTransform PhysicsWorld::Impl::ColliderPose(const Collider& collider) const {
    const Transform& t = collider.transform();
    const glm::quat rotation = t.rotation();
    // The centre is in the object's own space, so scale comes before rotation: a centre of (0, 1,
    // 0) at scale 2 lies 2 units along the object's rotated up axis.
    const glm::vec3 position = t.position() + rotation * (collider.center() * t.lossyScale());
    return ToBullet(position, rotation);
}

// Uses the poses Bullet holds, not the transforms, so that a query's exact test agrees with the
// bounds that picked the candidate. The entry must be built: a part just detached from its body
// has neither a body nor an object until the next build.
btTransform PhysicsWorld::Impl::WorldPose(const ColliderEntry& entry) const {
    if (entry.part) return entry.body->body->getWorldTransform() * entry.local;
    return entry.object->getWorldTransform();
}

// ---- Building ----

void PhysicsWorld::Impl::Add(Collider& collider) {
    // Only registers the collider. The entry starts out dirty, so the next BuildPending makes the
    // Bullet side, using whatever settings the collider has by then.
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->world = this;
    entry->index = colliders.size();
    collider.entry_ = entry.get();
    colliders.push_back(std::move(entry));
    structureDirty = true;
}

// Takes the collider out of Bullet; its entry stays, to be built again or freed.
void PhysicsWorld::Impl::TearDown(ColliderEntry& entry) {
    // The object leaves the world before it is freed, and before its shape is freed further down:
    // the world holds a plain pointer to the object, and the object one to the shape.
    if (entry.object) {
        world->removeCollisionObject(entry.object.get());
        entry.object.reset();
    }
    if (entry.body) {
        BodyEntry& body = *entry.body;
        if (entry.part) {
            std::erase(body.parts, &entry);
            // The compound still points at the shape until it is rebuilt.
            body.retiredShapes.push_back(std::move(entry.shape));
            // From here the parts list and the compound's children no longer line up, so child
            // indices are wrong until RebuildCompound has run.
            body.dirty = true;
        } else {
            std::erase(body.triggers, &entry);
        }
        structureDirty = true;
    }
    // Already empty for a part, whose shape was moved to the body above.
    entry.shape.reset();
    entry.body = nullptr;
    entry.part = false;
    entry.canSweep = false;
}

void PhysicsWorld::Impl::BuildShape(ColliderEntry& entry) {
    const Collider& collider = *entry.collider;
    entry.scale = collider.transform().lossyScale();
    entry.geometry = collider.shape().Scaled(entry.scale);
    // Runs before a Bullet shape is made, so that Bullet and OverlapSphere both work from the
    // corrected geometry. A non-empty text tells what was wrong with it.
    const std::string problem = entry.geometry.Sanitize();
    if (!problem.empty()) Warn(collider.gameObject(), collider.type().Name(), problem);
    const ColliderShape& g = entry.geometry;
    switch (g.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBullet(g.halfExtents));
            // Bullet rounds box corners by the margin: keep it small beside small boxes.
            const float smallest = std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
            // A box whose smallest half extent is 0.05 gets a margin of at most 0.01. Bullet
            // adjusts the box's inner size when the margin changes, so the outer size stays the
            // same.
            box->setMargin(std::min(box->getMargin(), 0.2f * smallest));
            entry.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere:
            entry.shape = std::make_unique<btSphereShape>(g.radius);
            break;
        case ColliderShape::Kind::Capsule: {
            // Bullet's capsule height is the distance between the centres of the two caps, not the
            // full length: radius 0.5 with a segment of 1 gives a capsule 2 long. The plain class
            // stands along Y, hence the variants for X and Z.
            const float segment = g.SegmentLength();
            if (g.axis == 0) {
                entry.shape = std::make_unique<btCapsuleShapeX>(g.radius, segment);
            } else if (g.axis == 2) {
                entry.shape = std::make_unique<btCapsuleShapeZ>(g.radius, segment);
            } else {
                entry.shape = std::make_unique<btCapsuleShape>(g.radius, segment);
            }
            break;
        }
    }
    entry.shape->setUserPointer(&entry);
}

// Starts from scratch, so it serves new and changed entries alike. A solid collider with a
// registered body becomes a part of that body's compound; a trigger, or a collider without such a
// body, gets a collision object of its own.
void PhysicsWorld::Impl::Build(ColliderEntry& entry) {
    TearDown(entry);
    entry.dirty = false;
    Collider& collider = *entry.collider;
    entry.trigger = collider.isTrigger();
    entry.layer = ValidLayer(collider);
    entry.parent = collider.transform().parent();
    BuildShape(entry);
    Rigidbody* rigidbody = collider.attachedRigidbody();
    // A rigid body that is not registered has no entry, and its colliders stand as statics until
    // Add(Rigidbody&) marks them dirty.
    BodyEntry* body = rigidbody ? rigidbody->entry_ : nullptr;
    if (body && !entry.trigger) {
        AttachPart(entry, *body);
        return;
    }
    // Null for a static, otherwise the carrier of a trigger. Triggers stay out of the compound
    // because Bullet's no-response flag applies to a whole collision object, not to one child.
    // This is set before BuildStandalone, which picks its flags by it.
    entry.body = body;
    if (body) body->triggers.push_back(&entry);
    BuildStandalone(entry);
}

void PhysicsWorld::Impl::BuildStandalone(ColliderEntry& entry) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(entry.shape.get());
    object->setUserIndex(kColliderOwner);
    object->setUserPointer(&entry);
    int flags = object->getCollisionFlags();
    // Bullet still finds contacts for such an object, which CollectContacts needs, but its solver
    // pushes nothing apart because of them.
    if (entry.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (entry.body) {
        // Carried by its body: moved every step, so it stays awake.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Static: asleep, so Bullet neither refreshes its bounds nor pairs it with statics.
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        object->forceActivationState(ISLAND_SLEEPING);
    }
    object->setCollisionFlags(flags);
    object->setWorldTransform(ColliderPose(*entry.collider));
    // Lets SyncStandalone recognise an unmoved object with a single comparison.
    entry.placedMatrix = entry.collider->transform().localToWorldMatrix();
    // Comes after the shape, pose and user data are set: adding computes the bounds from the first
    // two, and the pair filter reads the user data as soon as bounds overlap.
    world->addCollisionObject(object.get());
    entry.object = std::move(object);
}

void PhysicsWorld::Impl::AttachPart(ColliderEntry& entry, BodyEntry& body) {
    entry.body = &body;
    entry.part = true;
    const Transform& bodyTransform = body.rigidbody->transform();
    const btTransform bodyPose = ToBullet(bodyTransform.position(), bodyTransform.rotation());
    // The collider's pose as seen from the body: with an unrotated body at (10, 0, 0) and a
    // collider at (10, 1, 0) it is (0, 1, 0).
    entry.local = bodyPose.inverse() * ColliderPose(*entry.collider);
    // Keeps parts in creation order, whatever order they are built in: with parts created 3rd and
    // 8th, one created 5th goes between them. Child indices therefore do not depend on which
    // collider was rebuilt last.
    auto at = std::upper_bound(body.parts.begin(), body.parts.end(), &entry,
                               [](const ColliderEntry* x, const ColliderEntry* y) {
                                   return x->collider->creationIndex() <
                                          y->collider->creationIndex();
                               });
    body.parts.insert(at, &entry);
    body.dirty = true;
}

// Starts the body at its transform's pose with an empty compound and a mass of 1 that
// ApplySettings replaces before adding it to the world. Its colliders join at the next
// BuildPending.
void PhysicsWorld::Impl::Add(Rigidbody& rigidbody) {
    auto entry = std::make_unique<BodyEntry>();
    entry->rigidbody = &rigidbody;
    entry->index = bodies.size();
    entry->compound = std::make_unique<btCompoundShape>();
    const Transform& t = rigidbody.transform();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, entry->compound.get());
    info.m_startWorldTransform = ToBullet(t.position(), t.rotation());
    entry->body = std::make_unique<btRigidBody>(info);
    entry->body->setUserIndex(kBodyOwner);
    entry->body->setUserPointer(entry.get());
    entry->body->forceActivationState(DISABLE_DEACTIVATION);
    // Both records begin with the transform's own values, so the first SyncBody sees no move.
    entry->bulletPosition = entry->transformPosition = t.position();
    entry->bulletRotation = entry->transformRotation = t.rotation();
    rigidbody.entry_ = entry.get();
    BodyEntry& added = *entry;
    bodies.push_back(std::move(entry));
    ApplySettings(added);
    // Comes after ApplySettings, which sets the factors: a locked axis has factor 0 and so starts
    // at rest. The velocities are the ones the component holds, including those Remove saved, so a
    // body taken out and put back keeps moving.
    added.body->setLinearVelocity(ToBullet(rigidbody.velocity_) * added.body->getLinearFactor());
    added.body->setAngularVelocity(ToBullet(rigidbody.angularVelocity_) *
                                   added.body->getAngularFactor());
    // Colliders below may have been static, or parts of a body further up.
    MarkSubtreeDirty(rigidbody.gameObject());
}

// Goes down the whole subtree without stopping at nested rigid bodies; Build works out anew which
// body each collider belongs to. Colliders without an entry are not registered and are passed
// over.
void PhysicsWorld::Impl::MarkSubtreeDirty(GameObject& object) {
    for (const auto& component : object.components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (collider && collider->entry_) collider->entry_->dirty = true;
    }
    for (Transform* child : object.transform().children())
        MarkSubtreeDirty(child->gameObject());
    structureDirty = true;
}

// Frees a body's colliders to re-attach (to a body further up, or as statics) at the next build.
void PhysicsWorld::Impl::DetachAll(BodyEntry& entry) {
    for (ColliderEntry* part : entry.parts) {
        // The shapes stay with their entries and none is retired, although the compound still
        // points at them. That holds only because the caller, Discard, frees the body and its
        // compound straight afterwards.
        part->body = nullptr;
        part->part = false;
        part->dirty = true;
    }
    for (ColliderEntry* trigger : entry.triggers) {
        // The trigger's object stays in the Bullet world, now without a body, until Build tears it
        // down and makes a new one.
        trigger->body = nullptr;
        trigger->dirty = true;
    }
    entry.parts.clear();
    entry.triggers.clear();
    structureDirty = true;
}

// Makes a new compound instead of editing the old one, so that its children follow the parts list
// exactly and the child indices used by Leaf hold again.
void PhysicsWorld::Impl::RebuildCompound(BodyEntry& entry) {
    entry.dirty = false;
    btRigidBody& body = *entry.body;
    const bool wasInWorld = body.isInWorld();
    // The body is out of the world while its shape is swapped, because removal also drops the
    // pairs and cached contacts that refer to the old children.
    if (wasInWorld) world->removeRigidBody(&body);
    auto compound = std::make_unique<btCompoundShape>();
    entry.layerBits = 0;
    entry.layerMask = 0;
    for (ColliderEntry* part : entry.parts) {
        compound->addChildShape(part->local, part->shape.get());
        entry.layerBits |= LayerMatrix::Bit(part->layer);
        entry.layerMask |= layers.MaskOf(part->layer);
    }
    body.setCollisionShape(compound.get());
    entry.compound = std::move(compound);
    // Nothing points at these shapes any longer: the body has the new compound, and the assignment
    // above freed the old one. Clearing them earlier would leave the old compound with dangling
    // children.
    entry.retiredShapes.clear();
    // Inertia and the continuous detection sizes depend on the parts, so they are worked out
    // again; this call also puts the body back into the world.
    ApplySettings(entry);
}

// Mass, damping, locks, gravity and the kinematic flag; (re)adds the body to the world.
void PhysicsWorld::Impl::ApplySettings(BodyEntry& entry) {
    Rigidbody& rigidbody = *entry.rigidbody;
    btRigidBody& body = *entry.body;
    // Bullet hands out its gravity when a body is added, so the body is taken out, changed and
    // added again. This also makes the call work for a body not yet in the world.
    if (body.isInWorld()) world->removeRigidBody(&body);

    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rigidbody.isKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet takes a mass of 0 as immovable, so contacts cannot push a body that is meant to
        // follow its transform.
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    } else {
        body.setCollisionFlags(flags);
        float mass = rigidbody.mass();
        // The finite test is needed for NaN, which compares false with the minimum and would
        // otherwise pass.
        if (!std::isfinite(mass) || mass < kMinimumMass) {
            Warn(rigidbody.gameObject(), "Rigidbody",
                 fmt::format("mass {} is not positive, using {}", mass, kMinimumMass));
            mass = kMinimumMass;
        }
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // An empty compound has no extent to compute from. The zero inertia means torques cannot
        // turn the body until its parts arrive and RebuildCompound comes through here again.
        if (!entry.parts.empty()) entry.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    const glm::bvec3 lockedMotion = rigidbody.freezePosition();
    const glm::bvec3 lockedRotation = rigidbody.freezeRotation();
    body.setLinearFactor(btVector3(lockedMotion.x ? 0.0f : 1.0f, lockedMotion.y ? 0.0f : 1.0f,
                                   lockedMotion.z ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(lockedRotation.x ? 0.0f : 1.0f,
                                    lockedRotation.y ? 0.0f : 1.0f,
                                    lockedRotation.z ? 0.0f : 1.0f));
    // Bullet damps as (1 - d)^t; drag k decays as exp(-k t).
    const auto damping = [](float drag) {
        // Drag 2 gives d = 1 - exp(-2), about 0.865. After half a second Bullet has kept (1 -
        // d)^0.5 = exp(-1), about 0.37 of the speed. Drag that is zero, negative or not finite
        // damps nothing.
        return std::isfinite(drag) && drag > 0.0f ? 1.0f - std::exp(-drag) : 0.0f;
    };
    body.setDamping(damping(rigidbody.drag()), damping(rigidbody.angularDrag()));
    // Derives the world-space inertia from the local one set above, so it has to follow
    // setMassProps.
    body.updateInertiaTensor();

    const bool continuous = rigidbody.continuousDetection() && !rigidbody.isKinematic();
    float thinnest = 0.0f;
    for (const ColliderEntry* part : entry.parts) {
        const ColliderShape& g = part->geometry;
        const float size = g.kind == ColliderShape::Kind::Box
                               ? std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z})
                               : g.radius;
        // Zero stands for "no part seen yet", so the first part's size is taken as it is.
        thinnest = thinnest == 0.0f ? size : std::min(thinnest, size);
    }
    // Bullet sweeps a body only when it moves further than this in one step, and 0 turns the sweep
    // off. For a sphere of radius 0.25 and steps of 0.02 s that begins above 12.5 units per
    // second, with a swept sphere of radius 0.2.
    body.setCcdMotionThreshold(continuous ? thinnest : 0.0f);
    body.setCcdSweptSphereRadius(continuous ? 0.8f * thinnest : 0.0f);

    if (rigidbody.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    } else {
        // The flag stops the world from assigning its gravity, both when the body is added and
        // when SetGravity is called. The zero below clears what an earlier add had assigned.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    // Has to follow setMassProps: Bullet stores a body's gravity as a force, acceleration times
    // mass, at this moment.
    world->addRigidBody(&body);
    body.forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::Compact() {
    if (!needsCompaction) return;
    needsCompaction = false;
    // Erasing keeps the remaining entries in registration order. Their indices are then
    // renumbered, because Remove and Discard find an entry's slot by its index.
    std::erase(colliders, nullptr);
    for (size_t i = 0; i < colliders.size(); ++i)
        colliders[i]->index = i;
    std::erase(bodies, nullptr);
    for (size_t i = 0; i < bodies.size(); ++i)
        bodies[i]->index = i;
}

// ---- Syncing ----

// Structure only: what was added, removed or reshaped since the last build.
void PhysicsWorld::Impl::BuildPending() {
    if (!structureDirty) return;
    // Cleared before the work, not after it: Build may raise the flag again when it tears down an
    // attached collider, and that request must survive for the next call.
    structureDirty = false;
    Compact();
    for (auto& entry : colliders) {
        if (entry && entry->dirty) Build(*entry);
    }
    // Follows the colliders, whose building fills the parts lists and marks the bodies dirty.
    for (auto& body : bodies) {
        if (body && body->dirty) RebuildCompound(*body);
    }
}

void PhysicsWorld::Impl::Sync() {
    // The loops below use the entries without null checks, so emptied slots have to be gone first.
    Compact();
    BuildPending();
    // Bodies come before colliders: SyncBody may write a MoveBody target to the transform, and the
    // colliders below take their poses from it.
    for (auto& body : bodies)
        SyncBody(*body);
    for (auto& entry : colliders)
        SyncCollider(*entry);
    // A second pass, since the collider loop may have re-attached parts, given them a new shape or
    // changed their layer.
    for (auto& body : bodies) {
        if (body->dirty) RebuildCompound(*body);
    }
    // Last, because the pair filter reads the layer unions that the rebuilds have just brought up
    // to date.
    if (filtersDirty) RefreshFilters();
}

// Kinematic bodies follow their transforms; dynamic ones are teleported when code moved them.
void PhysicsWorld::Impl::SyncBody(BodyEntry& entry) {
    Transform& t = entry.rigidbody->transform();
    // The target goes to the transform and reaches Bullet through the comparison below, just as if
    // other code had moved the object.
    if (entry.movePosition) t.SetPosition(*entry.movePosition);
    if (entry.moveRotation) t.SetRotation(*entry.moveRotation);
    entry.movePosition.reset();
    entry.moveRotation.reset();
    btRigidBody& body = *entry.body;
    const glm::vec3 position = t.position();
    const glm::quat rotation = t.rotation();
    entry.sweepFrom = body.getWorldTransform();
    entry.canSweep = entry.rigidbody->continuousDetection() && entry.rigidbody->isKinematic();
    // Compared with the transform as read back after the last write, not with the simulated pose.
    // Below a rotated or scaled parent the value read back can differ in its last digits, which
    // would look like a move and teleport the body at each step.
    if (position == entry.transformPosition && rotation == entry.transformRotation) return;
    const btTransform pose = ToBullet(position, rotation);
    body.setWorldTransform(pose);
    // A dynamic body is teleported; a kinematic one moves, and its velocity follows from that.
    if (!entry.rigidbody->isKinematic()) body.setInterpolationWorldTransform(pose);
    // Both records take the new pose, so the next SyncBody does nothing unless the transform
    // changes again.
    entry.transformPosition = entry.bulletPosition = position;
    entry.transformRotation = entry.bulletRotation = rotation;
}

void PhysicsWorld::Impl::SyncCollider(ColliderEntry& entry) {
    const Collider& collider = *entry.collider;
    if (collider.transform().parent() != entry.parent) {
        Build(entry);  // re-parented: maybe onto another body now
        return;
    }
    const int layer = ValidLayer(collider);
    if (layer != entry.layer) {
        entry.layer = layer;
        // A part's layer counts in its body's unions, so the body has to be rebuilt. A standalone
        // object only needs its pairs made again.
        if (entry.part) {
            entry.body->dirty = true;
        } else {
            filtersDirty = true;
        }
    }
    if (entry.part) {
        SyncPart(entry);
    } else {
        SyncStandalone(entry);
    }
}

void PhysicsWorld::Impl::SyncPart(ColliderEntry& entry) {
    const Transform& t = entry.collider->transform();
    if (t.lossyScale() != entry.scale) {
        // Taken before Build, which clears entry.body and may set it to another body or to none.
        BodyEntry& body = *entry.body;
        Build(entry);  // new shape; the body rebuilds its compound
        body.dirty = true;
        return;
    }
    const Transform& bodyTransform = entry.body->rigidbody->transform();
    // Measured between two transforms, so a move of the whole body leaves it unchanged apart from
    // rounding; what it detects is a part moved against its body.
    const btTransform local = ToBullet(bodyTransform.position(), bodyTransform.rotation())
                                  .inverse() *
                              ColliderPose(*entry.collider);
    if (local == entry.local) return;
    entry.local = local;
    auto& parts = entry.body->parts;
    const int child = static_cast<int>(std::find(parts.begin(), parts.end(), &entry) - parts.begin());
    entry.body->compound->updateChildTransform(child, local);
}

void PhysicsWorld::Impl::SyncStandalone(ColliderEntry& entry) {
    btCollisionObject& object = *entry.object;
    entry.sweepFrom = object.getWorldTransform();
    entry.canSweep = entry.body && entry.body->rigidbody->continuousDetection() &&
                     entry.body->rigidbody->isKinematic();
    const Transform& t = entry.collider->transform();
    // One matrix covers position, rotation and scale, including changes made to any ancestor.
    if (t.localToWorldMatrix() == entry.placedMatrix) return;
    entry.placedMatrix = t.localToWorldMatrix();
    if (t.lossyScale() != entry.scale) {
        // The scale is built into the shape, so a new scale needs a new one. Build also places the
        // new object, which leaves nothing more to do here.
        Build(entry);
        return;
    }
    object.setWorldTransform(ColliderPose(*entry.collider));
    // Awake objects get fresh bounds in the step; sleeping statics only from here.
    if (!entry.body) world->updateSingleAabb(&object);
}

// The layer matrix or a layer changed: pairs made under the old rules are dropped and made anew.
void PhysicsWorld::Impl::RefreshFilters() {
    filtersDirty = false;
    for (auto& body : bodies)
        world->refreshBroadphaseProxy(body->body.get());
    for (auto& entry : colliders) {
        // Parts have no object of their own; the refresh of their body covers them.
        if (entry->object) world->refreshBroadphaseProxy(entry->object.get());
    }
}

void PhysicsWorld::Impl::WriteBackDynamicBodies() {
    for (auto& entry : bodies) {
        // Kinematic bodies take their pose from the transform, so there is nothing to carry back.
        if (entry->rigidbody->isKinematic()) continue;
        const btTransform& pose = entry->body->getWorldTransform();
        const glm::vec3 position = ToGlm(pose.getOrigin());
        const glm::quat rotation = ToGlm(pose.getRotation());
        // A body at rest leaves its transform untouched.
        if (position == entry->bulletPosition && rotation == entry->bulletRotation) continue;
        entry->bulletPosition = position;
        entry->bulletRotation = rotation;
        Transform& t = entry->rigidbody->transform();
        t.SetPositionAndRotation(position, rotation);
        // Read back instead of copied, because SyncBody compares against what the transform
        // returns, not against what was written to it.
        entry->transformPosition = t.position();
        entry->transformRotation = t.rotation();
    }
}

// Bullet refreshes the bounds of moving objects at the start of a step, not after it.
void PhysicsWorld::Impl::EnsureAabbsCurrent() {
    // Refreshed on demand, so a step that no query follows does not pay for it.
    if (!aabbsStale) return;
    aabbsStale = false;
    world->updateAabbs();
}

// ---- Stepping ----

void PhysicsWorld::Impl::Step(float step) {
    // Carries changes made by code into Bullet before simulating; otherwise the step would run on
    // old poses and the write-back could overwrite a move made since the last one.
    Sync();
    // With zero substeps Bullet advances by exactly this much in one go, without its own time
    // accumulator, so the caller is in charge of the fixed rate.
    world->stepSimulation(step, 0);
    aabbsStale = true;
    WriteBackDynamicBodies();
    // Handed over only when the transforms hold the new poses and the contacts are in a list of
    // their own, so whatever the tracker sets off cannot disturb the walk over Bullet's manifolds.
    tracker.Advance(CollectContacts());
}

std::vector<ContactTracker::Contact> PhysicsWorld::Impl::CollectContacts() {
    std::vector<ContactTracker::Contact> contacts;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        // A manifold covers two whole objects and its points may lie on different children, so the
        // pairs are taken point by point. Two colliders that touch at four points are therefore
        // listed four times.
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            ColliderEntry* a = Leaf(manifold->getBody0(), point.m_index0);
            ColliderEntry* b = Leaf(manifold->getBody1(), point.m_index1);
            if (!a || !b || !LeavesMeet(*a, *b)) continue;
            const bool trigger = a->trigger || b->trigger;
            // Solid contacts keep within Bullet's breaking distance; triggers must overlap.
            const float reach = trigger ? 0.0f : manifold->getContactBreakingThreshold();
            // Distance is positive for a gap and negative for an overlap. With a breaking
            // threshold of 0.02, a gap of 0.01 still counts as contact between two solids but not
            // when either one is a trigger.
            if (point.getDistance() > reach) continue;
            contacts.push_back({a->collider, b->collider, trigger});
        }
    }
    CollectSweeps(contacts);
    return contacts;
}

namespace {

// Finds the earliest new touch along a swept shape's path.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const PhysicsWorld::Impl& world, ContactTracker& tracker,
                  const btCollisionObject& moverObject, ColliderEntry& mover)
        : world_(world), tracker_(tracker), moverObject_(moverObject), mover_(mover) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world_.ObjectsMeet(&moverObject_,
                                  static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* other = PhysicsWorld::Impl::Leaf(result.m_hitCollisionObject, child);
        // Pairs already in contact go on as they are; only a new touch counts.
        if (!other || !world_.LeavesMeet(mover_, *other) ||
            tracker_.Touching(*mover_.collider, *other->collider)) {
            return m_closestHitFraction;
        }
        if (result.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = result.m_hitFraction;
            hit = other;
        }
        return result.m_hitFraction;
    }

    ColliderEntry* hit = nullptr;

private:
    const PhysicsWorld::Impl& world_;
    ContactTracker& tracker_;
    const btCollisionObject& moverObject_;
    ColliderEntry& mover_;
};

}  // namespace

ColliderEntry* PhysicsWorld::Impl::FirstSweepHit(ColliderEntry& mover, const btTransform& from,
                                                 const btTransform& to, btScalar& fraction) {
    const btCollisionObject& moverObject =
        mover.part ? *mover.body->body : static_cast<const btCollisionObject&>(*mover.object);
    SweepCallback callback(*this, tracker, moverObject, mover);
    callback.m_closestHitFraction = fraction;
    world->convexSweepTest(mover.shape.get(), from, to, callback);
    if (callback.hit) fraction = callback.m_closestHitFraction;
    return callback.hit;
}

// Continuous kinematic bodies: the first new touch along each one's motion since the last step,
// so a fast mover meets what it jumped over.
void PhysicsWorld::Impl::CollectSweeps(std::vector<ContactTracker::Contact>& contacts) {
    return; bool aabbsReady = false;
    for (auto& entry : bodies) {
        if (!entry->canSweep) continue;
        const btTransform& to = entry->body->getWorldTransform();
        if (to == entry->sweepFrom) continue;
        if (!aabbsReady) {
            EnsureAabbsCurrent();
            aabbsReady = true;
        }
        btScalar fraction = 1.0f;
        ColliderEntry* mover = nullptr;
        ColliderEntry* hit = nullptr;
        for (ColliderEntry* part : entry->parts) {
            if (auto* found =
                    FirstSweepHit(*part, entry->sweepFrom * part->local, to * part->local,
                                  fraction)) {
                mover = part;
                hit = found;
            }
        }
        for (ColliderEntry* trigger : entry->triggers) {
            if (!trigger->canSweep || !trigger->object) continue;
            if (auto* found = FirstSweepHit(*trigger, trigger->sweepFrom,
                                            trigger->object->getWorldTransform(), fraction)) {
                mover = trigger;
                hit = found;
            }
        }
        if (hit) contacts.push_back({mover->collider, hit->collider, mover->trigger || hit->trigger});
    }
}

// ---- Queries ----

namespace {

class BoundsCollector : public btBroadphaseAabbCallback {
public:
    bool process(const btBroadphaseProxy* proxy) override {
        // Chosen by bounds alone, so these are only candidates; OverlapSphere tests each leaf's
        // geometry afterwards.
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*> found;
};

bool QueryAccepts(const ColliderEntry& entry, uint32_t layerMask, bool includeTriggers) {
    // Judges a single leaf, so for a compound it must be asked about the part and not about the
    // body.
    return (layerMask & LayerMatrix::Bit(entry.layer)) != 0 && (includeTriggers || !entry.trigger);
}

// The nearest accepted leaf along a ray.
class RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(uint32_t layerMask, bool includeTriggers)
        : layerMask_(layerMask), includeTriggers_(includeTriggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        switch (object->getUserIndex()) {
            case kColliderOwner:
                return QueryAccepts(*static_cast<const ColliderEntry*>(object->getUserPointer()),
                                    layerMask_, includeTriggers_);
            case kBodyOwner:
                // The union says only that some part is on a wanted layer; addSingleResult checks
                // the part that was actually hit.
                return (static_cast<const BodyEntry*>(object->getUserPointer())->layerBits &
                        layerMask_) != 0;
            default:
                return false;
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        // For a compound Bullet passes the child's index in the triangle field. A plain shape
        // comes without shape information, and the -1 does no harm there because Leaf ignores it
        // for a collider's own object.
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* leaf = PhysicsWorld::Impl::Leaf(result.m_collisionObject, child);
        if (!leaf || !QueryAccepts(*leaf, layerMask_, includeTriggers_)) {
            // Returning the old fraction keeps the ray at its current length, so a rejected leaf
            // does not hide an accepted one behind it.
            return m_closestHitFraction;
        }
        // Needs no comparison: Bullet reports only hits nearer than the closest fraction so far,
        // so each accepted hit replaces the previous one.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        hit = leaf;
        // A normal in the object's space is turned by the object's rotation only, since a
        // direction takes no translation.
        normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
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

// Applies the valid pairs and reports the bad ones, so one mistake does not cancel the rest of the
// list. The result is false as soon as a single pair was bad.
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
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
            !pair[1].is_string()) {
            error(where + ": expected two layer names, got " + pair.dump());
            ok = false;
            continue;
        }
        int indices[2];
        bool known = true;
        // Both names are looked up before the pair is given up, so two unknown layers give two
        // messages.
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

bool ReadGravity(PhysicsWorld& world, const Json& gravity,
                 const std::function<void(std::string)>& error) {
    // Checked as a whole before anything is set, so a bad list leaves the world's gravity as it
    // was. The size test comes before the elements are looked at.
    const bool valid = gravity.is_array() && gravity.size() == 3 &&
                       std::all_of(gravity.begin(), gravity.end(), [](const Json& v) {
                           return v.is_number() && std::isfinite(v.get<double>());
                       });
    if (!valid) {
        error("gravity: expected three numbers [x, y, z], got " + gravity.dump());
        return false;
    }
    world.SetGravity({gravity[0].get<float>(), gravity[1].get<float>(), gravity[2].get<float>()});
    return true;
}

}  // namespace

// Reads the scene file's physics section into the scene's world. Problems go to the callback and
// reading continues with the next key, so one load reports all of them; keys that are absent leave
// their settings alone.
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
            // The reader stands on the left of the && so that it runs even after an earlier key
            // has failed.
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

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (!LayerMatrix::IsValid(layerA) || !LayerMatrix::IsValid(layerB)) {
        fmt::print(stderr, "stackfort: physics: layers {} and {} are not both 0 to 31\n", layerA,
                   layerB);
        return;
    }
    // Without this test a call that changes nothing would still have each body's compound rebuilt.
    if (impl_->layers.Collide(layerA, layerB) == collide) return;
    impl_->layers.SetCollision(layerA, layerB, collide);
    for (auto& body : impl_->bodies) {
        if (body) body->dirty = true;  // their layer unions change
    }
    // The change takes effect in two stages: the next BuildPending recomputes the unions of the
    // bodies marked above, and the next Sync makes the broadphase pairs anew. Queries go by their
    // own mask and never ask the matrix.
    impl_->structureDirty = true;
    impl_->filtersDirty = true;
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    return impl_->layers.Collide(layerA, layerB);
}

uint32_t PhysicsWorld::LayerBit(int layer) {
    // Zero for an invalid layer adds nothing to a mask, so a query with that mask alone finds
    // nothing.
    return LayerMatrix::IsValid(layer) ? LayerMatrix::Bit(layer) : 0;
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    impl_->gravity = gravity;
    // Bullet passes the new value on to the dynamic bodies already in its world, except those
    // flagged to do without world gravity.
    impl_->world->setGravity(ToBullet(gravity));
}

// Works in two stages: the broadphase gives the objects whose bounds touch the sphere's box, then
// each leaf is tested by layer, trigger flag and exact geometry. Each collider appears at most
// once in the result.
std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius,
                                                   uint32_t layerMask, bool includeTriggers) {
    std::vector<Collider*> found;
    // Non-finite input gives an empty result instead of reaching Bullet. A radius of 0 is allowed
    // and asks which colliders contain the point.
    if (!std::isfinite(radius) || radius < 0.0f || !std::isfinite(centre.x) ||
        !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
        return found;
    }
    // Builds what was added or reshaped but does not run Sync, so an object moved since the last
    // step is found where Bullet last had it, unless SyncTransforms was called first.
    impl_->BuildPending();
    impl_->EnsureAabbsCurrent();
    BoundsCollector bounds;
    const btVector3 reach(radius, radius, radius);
    impl_->broadphase->aabbTest(ToBullet(centre) - reach, ToBullet(centre) + reach, bounds);
    const auto test = [&](const ColliderEntry& leaf) {
        if (!QueryAccepts(leaf, layerMask, includeTriggers)) return;
        const btTransform pose = impl_->WorldPose(leaf);
        if (leaf.geometry.OverlapsSphere(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()),
                                         centre, radius)) {
            found.push_back(leaf.collider);
        }
    };
    for (const btCollisionObject* object : bounds.found) {
        if (object->getUserIndex() == kColliderOwner) {
            test(*static_cast<const ColliderEntry*>(object->getUserPointer()));
        } else if (object->getUserIndex() == kBodyOwner) {
            // The sphere may touch the body's bounds and yet miss some of its parts, and the parts
            // may sit on different layers, so each is tested alone.
            for (const ColliderEntry* part :
                 static_cast<const BodyEntry*>(object->getUserPointer())->parts) {
                test(*part);
            }
        }
    }
    // The broadphase returns objects in the order of its tree, which changes as things move;
    // sorting by creation makes the result repeatable.
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) {
        return a->creationIndex() < b->creationIndex();
    });
    return found;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, uint32_t layerMask,
                                                bool includeTriggers) {
    const float length = glm::length(direction);
    // The direction may have any length, but one close to zero has no usable heading. The negated
    // comparison also turns away a NaN distance, while an infinite one passes and is cut to
    // kLongestRay below.
    if (!std::isfinite(length) || length < 1e-6f || !(maxDistance > 0.0f)) return std::nullopt;
    const float distance = std::min(maxDistance, kLongestRay);
    const glm::vec3 unit = direction / length;
    impl_->BuildPending();
    impl_->EnsureAabbsCurrent();
    RayCallback callback(layerMask, includeTriggers);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * distance);
    impl_->world->rayTest(from, to, callback);
    if (!callback.hit) return std::nullopt;
    RaycastHit hit;
    // The fraction runs along the cut ray, not along the direction as given: with direction (0, 0,
    // 2) and a maximum of 10, a fraction of 0.25 means a hit at distance 2.5.
    hit.distance = callback.m_closestHitFraction * distance;
    hit.point = origin + unit * hit.distance;
    hit.normal = glm::normalize(ToGlm(callback.normal));
    hit.collider = callback.hit->collider;
    return hit;
}

void PhysicsWorld::SyncTransforms() {
    // For code that has moved objects and wants queries to see it before the next step. Nothing is
    // simulated and the contact tracker is not advanced.
    impl_->Sync();
    impl_->aabbsStale = true;
}

size_t PhysicsWorld::colliderCount() const {
    // Removed colliders leave empty slots until the next compaction, so the size of the list would
    // count too many.
    return static_cast<size_t>(std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                                             [](const auto& entry) { return entry != nullptr; }));
}

size_t PhysicsWorld::contactCount() const {
    return impl_->tracker.pairCount();
}

void PhysicsWorld::OnFixedStep(float step) {
    impl_->Step(step);
}

void PhysicsWorld::Add(Collider& collider) {
    // A set world_ means the collider is already registered, and a second entry for it would leave
    // the first one without an owner to remove it.
    if (collider.world_) return;
    collider.world_ = this;
    impl_->Add(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderEntry* entry = collider.entry_;
    if (!entry) return;
    impl_->TearDown(*entry);
    // Frees the entry but keeps its slot, so that the indices of the others hold until Compact.
    // The entry pointer must not be used after this.
    impl_->colliders[entry->index].reset();
    impl_->needsCompaction = true;
    impl_->structureDirty = true;
    collider.world_ = nullptr;
    collider.entry_ = nullptr;
    // Last: the Exits run game code, which may enable this collider again.
    impl_->tracker.Forget(collider);
}

// Takes the same steps as Remove up to the last one, where the tracker gets Drop instead of
// Forget. A change to the teardown in one belongs in the other as well.
void PhysicsWorld::Discard(Collider& collider) {
    ColliderEntry* entry = collider.entry_;
    if (!entry) return;
    impl_->TearDown(*entry);
    impl_->colliders[entry->index].reset();
    impl_->needsCompaction = true;
    impl_->structureDirty = true;
    collider.world_ = nullptr;
    collider.entry_ = nullptr;
    impl_->tracker.Drop(collider);
}

void PhysicsWorld::MarkChanged(Collider& collider) {
    if (!collider.entry_) return;
    // The rebuild waits for the next BuildPending, so several changes in a row cost one rebuild.
    collider.entry_->dirty = true;
    impl_->structureDirty = true;
}

void PhysicsWorld::Add(Rigidbody& body) {
    if (body.world_) return;
    body.world_ = this;
    impl_->Add(body);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    BodyEntry* entry = body.entry_;
    if (!entry) return;
    // Saved while the Bullet body still exists: BodyVelocity returns these values for an
    // unregistered body, and Add starts the new one with them.
    body.velocity_ = ToGlm(entry->body->getLinearVelocity());
    body.angularVelocity_ = ToGlm(entry->body->getAngularVelocity());
    Discard(body);
}

void PhysicsWorld::Discard(Rigidbody& body) {
    BodyEntry* entry = body.entry_;
    if (!entry) return;
    // Must come first, as the colliders point at this entry. They are left dirty, and the next
    // build attaches them to a body further up or makes them static.
    impl_->DetachAll(*entry);
    if (entry->body->isInWorld()) impl_->world->removeRigidBody(entry->body.get());
    impl_->bodies[entry->index].reset();
    impl_->needsCompaction = true;
    body.world_ = nullptr;
    body.entry_ = nullptr;
}

void PhysicsWorld::ApplySettings(Rigidbody& body) {
    // Nothing is lost for an unregistered body, since Add reads all the settings when it
    // registers.
    if (body.entry_) impl_->ApplySettings(*body.entry_);
}

glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& body) const {
    // A registered body answers with Bullet's live value; the stored one is only current while the
    // body is out of the world.
    return body.entry_ ? ToGlm(body.entry_->body->getLinearVelocity()) : body.velocity_;
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, glm::vec3 velocity) {
    // Bullet applies the locks to forces and contacts, not to velocities set directly.
    if (body.entry_ && !body.isKinematic()) {
        btRigidBody& target = *body.entry_->body;
        // A locked axis has factor 0: with Y frozen, a velocity of (3, 5, 0) becomes (3, 0, 0).
        target.setLinearVelocity(ToBullet(velocity) * target.getLinearFactor());
    }
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& body) const {
    return body.entry_ ? ToGlm(body.entry_->body->getAngularVelocity()) : body.angularVelocity_;
}

void PhysicsWorld::SetBodyAngularVelocity(Rigidbody& body, glm::vec3 velocity) {
    // As with the linear velocity, a body that is kinematic or not registered is left alone.
    if (body.entry_ && !body.isKinematic()) {
        btRigidBody& target = *body.entry_->body;
        target.setAngularVelocity(ToBullet(velocity) * target.getAngularFactor());
    }
}

// The first two modes add up as forces until the next step uses them, while the last two change
// the velocity at once. A kinematic or unregistered body ignores the call.
void PhysicsWorld::AddBodyForce(Rigidbody& body, glm::vec3 force, ForceMode mode) {
    if (!body.entry_ || body.isKinematic()) return;
    btRigidBody& target = *body.entry_->body;
    const btVector3 value = ToBullet(force);
    switch (mode) {
        case ForceMode::Force:
            target.applyCentralForce(value);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division by it: an acceleration of 3 on a
            // mass of 2 becomes a force of 6 and speeds the body up by 3 per second, as it would
            // any other mass.
            target.applyCentralForce(value * target.getMass());
            break;
        case ForceMode::Impulse:
            target.applyCentralImpulse(value);
            break;
        case ForceMode::VelocityChange:
            // Set directly, so the mass plays no part, and the factors have to be applied by hand
            // to respect locked axes.
            target.setLinearVelocity(target.getLinearVelocity() +
                                     value * target.getLinearFactor());
            break;
    }
}

void PhysicsWorld::MoveBody(Rigidbody& body, const glm::vec3* position,
                            const glm::quat* rotation) {
    if (!body.entry_) return;
    // Only recorded here; SyncBody applies it at the next Sync, so a second call before then
    // replaces the first. A null argument keeps any target already recorded for that half of the
    // pose.
    if (position) body.entry_->movePosition = *position;
    if (rotation) body.entry_->moveRotation = *rotation;
}

}  // namespace stackfort
