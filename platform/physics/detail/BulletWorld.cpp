// Bullet's side of the physics world.
//
// Sections: pair filters and Bullet's world and dispatcher as used here - construction - pair
// rules (and the exact trigger tests) - building (colliders and bodies into Bullet objects) -
// syncing (transforms into Bullet, simulated poses back, kinematic motion) - stepping (contacts
// and the sweeps of fast movers).

#include "platform/physics/detail/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace stackfort {

namespace {

// Bodies heavier or lighter than this range make Bullet's solver misbehave.
constexpr float kMinimumMass = 1e-4f;

// Bad sizes, masses and layers are reported and replaced by usable ones.
void Warn(const Component& component, const std::string& message) {
    LogWarning(LogSource(component), "{}", message);
}

// ---- Pair filters ----

// Bullet asks before it pairs two objects' bounds.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const BulletWorld& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return world_.ObjectsMeet(static_cast<const btCollisionObject*>(a->m_clientObject),
                                  static_cast<const btCollisionObject*>(b->m_clientObject));
    }

private:
    const BulletWorld& world_;
};

ColliderEntry* EntryOfShape(const btCollisionShape* shape) {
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

// Bullet's dispatcher, knowing its world.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* configuration, BulletWorld& world)
        : btCollisionDispatcher(configuration), world(world) {}
    BulletWorld& world;
};

// The broadphase pairs bounds fattened for motion. Where the solver has no say (a trigger, or
// no dynamic body) the pair's manifold is emptied every step, so two objects whose own bounds
// are apart have nothing to find, trigger pairs need only know whether they overlap and solid
// pairs whether they touch.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    const btBroadphaseProxy& a = *pair.m_pProxy0;
    const btBroadphaseProxy& b = *pair.m_pProxy1;
    const auto* first = static_cast<const btCollisionObject*>(a.m_clientObject);
    const auto* second = static_cast<const btCollisionObject*>(b.m_clientObject);
    if (!dispatcher.needsResponse(first, second)) {
        if (!TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax)) return;
        BulletWorld& world = static_cast<Dispatcher&>(dispatcher).world;
        const bool solid = first->hasContactResponse() && second->hasContactResponse();
        if (solid ? world.TouchSolids(*first, *second) : world.OverlapTriggers(*first, *second)) {
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The leaves of a Bullet object: its collider, or its body's parts.
std::span<ColliderEntry* const> LeavesOf(const btCollisionObject& object, ColliderEntry*& single) {
    switch (object.getUserIndex()) {
        case kColliderOwner:
            single = static_cast<ColliderEntry*>(object.getUserPointer());
            return {&single, 1};
        case kBodyOwner: {
            const auto& parts = static_cast<const BodyEntry*>(object.getUserPointer())->parts;
            return {parts.begin(), parts.size()};
        }
        default:
            return {};
    }
}

bool IsSphere(const ColliderEntry& entry) {
    return entry.geometry.kind == ColliderShape::Kind::Sphere;
}

// Where a leaf's shape is centred. A part's pose is worked out as a transform only: turning it
// into a rotation would cost more than the test it serves.
glm::vec3 WorldCentre(const ColliderEntry& entry) {
    if (!entry.part) return entry.pose.position;
    return ToGlm(entry.body->body->getWorldTransform() * entry.local.getOrigin());
}

// Bullet's world, but:
// - the velocities of kinematic bodies come from SyncBody, for those it holds and those it does
//   not alike: Bullet would go over every object it holds for them;
// - the bounds of what follows the scene's transforms (kinematic bodies, the colliders they
//   carry) are refreshed as BulletWorld syncs them, in the same visit; Bullet would go over every
//   active object again. Only dynamic bodies, which its own steps move, are left to it;
// - islands and the solver serve dynamic bodies (kinematic ones are not added as rigid bodies):
//   without one they would go over every object and contact for nothing.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}

    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (m_forceUpdateAllAabbs || body->isActive()) updateSingleAabb(body);
        }
    }

protected:
    void saveKinematicState(btScalar) override {}

    void calculateSimulationIslands() override {
        if (HasDynamics()) btDiscreteDynamicsWorld::calculateSimulationIslands();
    }
    void solveConstraints(btContactSolverInfo& info) override {
        if (HasDynamics()) btDiscreteDynamicsWorld::solveConstraints(info);
    }

private:
    bool HasDynamics() const {
        return m_nonStaticRigidBodies.size() > 0 || m_constraints.size() > 0;
    }
};

}  // namespace

// ---- Construction ----

BulletWorld::BulletWorld() {
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<Dispatcher>(configuration_.get(), *this);
    dispatcher_->setNearCallback(&NearCallback);
    pairs_ = std::make_unique<PairCache>();
    broadphase_ = std::make_unique<GridBroadphase>(pairs_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             configuration_.get());
    world_->setGravity(ToBullet(gravity_));
    // Static objects sleep and are refreshed by hand when code moves them.
    world_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>(*this);
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
}

BulletWorld::~BulletWorld() {
    for (auto& entry : colliders_) {
        if (!entry) continue;
        TearDown(*entry);
        entry->collider->world_ = nullptr;
        entry->collider->entry_ = nullptr;
    }
    for (auto& entry : bodies_) {
        if (!entry) continue;
        if (entry->body->isInWorld()) world_->removeRigidBody(entry->body.get());
        entry->rigidbody->world_ = nullptr;
        entry->rigidbody->entry_ = nullptr;
    }
}

// ---- Pair rules ----

ColliderEntry* BulletWorld::Leaf(const btCollisionObject* object, int childIndex) {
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

BodyEntry* BulletWorld::BodyOf(const btCollisionObject* object) {
    switch (object->getUserIndex()) {
        case kColliderOwner:
            return static_cast<ColliderEntry*>(object->getUserPointer())->body;
        case kBodyOwner:
            return static_cast<BodyEntry*>(object->getUserPointer());
        default:
            return nullptr;
    }
}

float BulletWorld::BreakingThresholdOf(const btCollisionObject& object) {
    if (object.getUserIndex() == kBodyOwner) {
        return static_cast<const BodyEntry*>(object.getUserPointer())->breakingThreshold;
    }
    return static_cast<const ColliderEntry*>(object.getUserPointer())->breakingThreshold;
}

bool BulletWorld::ObjectsMeet(const btCollisionObject* a, const btCollisionObject* b) const {
    if (a->getUserIndex() == kNoOwner || b->getUserIndex() == kNoOwner) return false;
    BodyEntry* bodyA = BodyOf(a);
    BodyEntry* bodyB = BodyOf(b);
    if (!bodyA && !bodyB) return false;  // static meets static: nobody to tell
    if (bodyA == bodyB) return false;    // one body's own colliders
    const auto bitsAndMask = [this](const btCollisionObject* o) -> std::pair<uint32_t, uint32_t> {
        if (o->getUserIndex() == kBodyOwner) {
            const auto* body = static_cast<const BodyEntry*>(o->getUserPointer());
            return {body->layerBits, body->layerMask};
        }
        const auto* entry = static_cast<const ColliderEntry*>(o->getUserPointer());
        return {LayerMatrix::Bit(entry->layer), layers_.MaskOf(entry->layer)};
    };
    const auto [bitsA, maskA] = bitsAndMask(a);
    const auto [bitsB, maskB] = bitsAndMask(b);
    return (bitsA & maskB) != 0 && (bitsB & maskA) != 0;
}

template <typename Visit>
bool BulletWorld::ForEachMeetingLeafPair(const btCollisionObject& a, const btCollisionObject& b,
                                         Visit visit) const {
    ColliderEntry* singleA = nullptr;
    ColliderEntry* singleB = nullptr;
    const std::span<ColliderEntry* const> leavesA = LeavesOf(a, singleA);
    const std::span<ColliderEntry* const> leavesB = LeavesOf(b, singleB);
    for (ColliderEntry* x : leavesA) {
        for (ColliderEntry* y : leavesB) {
            if (LeavesMeet(*x, *y) && !visit(*x, *y)) return false;
        }
    }
    return true;
}

// A trigger pair where one side of each meeting pair of leaves is a sphere: the exact test a
// query uses, instead of Bullet's contact points. False, leaving the pair to Bullet, when any
// meeting pair is solid on both sides or has no sphere.
bool BulletWorld::OverlapTriggers(const btCollisionObject& a, const btCollisionObject& b) {
    const bool handled =
        ForEachMeetingLeafPair(a, b, [](const ColliderEntry& x, const ColliderEntry& y) {
            return (x.trigger || y.trigger) && (IsSphere(x) || IsSphere(y));
        });
    if (!handled) return false;
    ForEachMeetingLeafPair(a, b, [this](const ColliderEntry& x, const ColliderEntry& y) {
        const ColliderEntry& sphere = IsSphere(x) ? x : y;
        const ColliderEntry& other = &sphere == &x ? y : x;
        if (other.geometry.OverlapsSphere(InShapeSpace(other, WorldCentre(sphere)),
                                          sphere.geometry.radius)) {
            contacts_.push_back({x.collider, y.collider, true});
        }
        return true;
    });
    return true;
}

namespace {

SolidTouch::Leaf SolidLeaf(const btCollisionObject& object, const ColliderEntry& entry) {
    return {entry.shape.get(), &object.getWorldTransform(), entry.part ? &entry.local : nullptr};
}

}  // namespace

// A pair of solid objects no solver acts on: whether their leaves touch, worked out as Bullet
// would decide it, without its contact points. False, leaving the pair to Bullet, when a
// meeting pair of leaves has shapes SolidTouch does not handle.
bool BulletWorld::TouchSolids(const btCollisionObject& a, const btCollisionObject& b) {
    const bool handled =
        ForEachMeetingLeafPair(a, b, [](const ColliderEntry& x, const ColliderEntry& y) {
            return SolidTouch::Handles(*x.shape, *y.shape);
        });
    if (!handled) return false;
    const btScalar threshold =
        SolidTouch::BreakingThreshold(BreakingThresholdOf(a), BreakingThresholdOf(b), *dispatcher_);
    ForEachMeetingLeafPair(a, b, [&](const ColliderEntry& x, const ColliderEntry& y) {
        if (SolidTouch::Touch(SolidLeaf(a, x), SolidLeaf(b, y), threshold)) {
            contacts_.push_back({x.collider, y.collider, false});
        }
        return true;
    });
    return true;
}

bool BulletWorld::LeavesMeet(const ColliderEntry& a, const ColliderEntry& b) const {
    if (&a == &b) return false;
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    return layers_.Collide(a.layer, b.layer);
}

int BulletWorld::ValidLayer(const ColliderEntry& entry) const {
    const int layer = entry.transform->gameObject().layer();
    if (LayerMatrix::IsValid(layer)) return layer;
    Warn(*entry.collider, fmt::format("layer {} is not 0 to 31, using 0", layer));
    return 0;
}

// The pose of a collider's shape: its object's pose moved by the scaled centre.
PhysicsPose BulletWorld::ColliderPose(const ColliderEntry& entry) {
    const Transform& t = *entry.transform;
    const glm::quat rotation = t.rotation();
    return {t.position() + rotation * (entry.center * t.lossyScale()), rotation};
}

// A part's pose in its body's space. On the body's own object that is its scaled centre,
// exactly: worked out through the world poses it would wobble by rounding as the body moves.
btTransform BulletWorld::LocalPose(const ColliderEntry& part) {
    const Transform& bodyTransform = *part.body->transform;
    if (part.transform == &bodyTransform) {
        return btTransform(btQuaternion::getIdentity(),
                           ToBullet(part.center * bodyTransform.lossyScale()));
    }
    return ToBullet(bodyTransform.position(), bodyTransform.rotation()).inverse() *
           ToBullet(ColliderPose(part));
}

glm::vec3 BulletWorld::InShapeSpace(const ColliderEntry& entry, glm::vec3 point) {
    if (!entry.part) return glm::inverse(entry.pose.rotation) * (point - entry.pose.position);
    return ToGlm((entry.body->body->getWorldTransform() * entry.local).invXform(ToBullet(point)));
}

// ---- Building ----

void BulletWorld::Add(Collider& collider) {
    auto entry = colliderPool_.Make();
    entry->collider = &collider;
    entry->transform = &collider.transform();
    entry->world = this;
    entry->index = colliders_.size();
    collider.entry_ = entry.get();
    NeedsBuild(*entry);
    colliders_.push_back(std::move(entry));
}

void BulletWorld::Remove(Collider& collider, bool exits) {
    ColliderEntry* entry = collider.entry_;
    if (!entry) return;
    TearDown(*entry);
    if (entry->dirty) std::erase(pendingColliders_, entry);
    if (entry->relayered) std::erase(relayered_, entry);
    colliderGap_ = std::min(colliderGap_, entry->index);
    colliders_[entry->index].reset();
    collider.entry_ = nullptr;
    // Last: the Exits run game code, which may enable this collider again.
    if (exits) {
        tracker_.Forget(collider);
    } else {
        tracker_.Drop(collider);
    }
}

void BulletWorld::MarkChanged(Collider& collider) {
    if (collider.entry_) NeedsBuild(*collider.entry_);
}

void BulletWorld::MarkLayerChanged(Collider& collider) {
    ColliderEntry* entry = collider.entry_;
    if (!entry || entry->relayered) return;
    entry->relayered = true;
    relayered_.push_back(entry);
}

void BulletWorld::NeedsBuild(ColliderEntry& entry) {
    if (entry.dirty) return;
    entry.dirty = true;
    pendingColliders_.push_back(&entry);
}

void BulletWorld::NeedsRebuild(BodyEntry& entry) {
    if (entry.dirty) return;
    entry.dirty = true;
    pendingBodies_.push_back(&entry);
}

// Takes the collider out of Bullet; its entry stays, to be built again or freed.
void BulletWorld::TearDown(ColliderEntry& entry) {
    if (entry.object && !entry.body) staticsChanged_ = true;
    if (entry.object) {
        ForgetStaleAabb(*entry.object, entry.bounds);
        world_->removeCollisionObject(entry.object.get());
        entry.object.reset();
    }
    if (entry.body) {
        BodyEntry& body = *entry.body;
        if (entry.part) {
            body.parts.Remove(&entry);
            // The compound still points at the shape until it is rebuilt.
            body.retiredShapes.push_back(std::move(entry.shape));
            NeedsRebuild(body);
        } else {
            body.triggers.Remove(&entry);
        }
    }
    entry.shape.reset();
    entry.body = nullptr;
    entry.part = false;
    entry.bounds.canSweep = false;
}

void BulletWorld::BuildShape(ColliderEntry& entry) {
    const Collider& collider = *entry.collider;
    entry.scale = entry.transform->lossyScale();
    entry.center = collider.center();
    ColliderShape own = collider.shape();
    const std::string problem = own.Sanitize();
    if (!problem.empty()) Warn(collider, problem);
    entry.geometry = own.Scaled(entry.scale);
    const std::string scaledProblem = entry.geometry.Sanitize();
    if (!scaledProblem.empty()) {
        Warn(collider, "scaled: " + scaledProblem);
    }
    const ColliderShape& g = entry.geometry;
    switch (g.kind) {
        case ColliderShape::Kind::Box: {
            ShapePtr box = shapePools_.Make<btBoxShape>(ToBullet(g.halfExtents));
            // Bullet rounds box corners by the margin: keep it small beside small boxes.
            const float smallest = std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
            box->setMargin(std::min(box->getMargin(), 0.2f * smallest));
            entry.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere:
            entry.shape = shapePools_.Make<btSphereShape>(g.radius);
            break;
        case ColliderShape::Kind::Capsule: {
            const float segment = g.SegmentLength();
            if (g.axis == 0) {
                entry.shape = shapePools_.Make<btCapsuleShapeX>(g.radius, segment);
            } else if (g.axis == 2) {
                entry.shape = shapePools_.Make<btCapsuleShapeZ>(g.radius, segment);
            } else {
                entry.shape = shapePools_.Make<btCapsuleShape>(g.radius, segment);
            }
            break;
        }
    }
    entry.shape->setUserPointer(&entry);
}

void BulletWorld::Build(ColliderEntry& entry) {
    TearDown(entry);
    entry.dirty = false;
    Collider& collider = *entry.collider;
    entry.trigger = collider.isTrigger();
    entry.layer = ValidLayer(entry);
    entry.parent = entry.transform->parent();
    BuildShape(entry);
    Rigidbody* rigidbody = collider.attachedRigidbody();
    BodyEntry* body = rigidbody ? rigidbody->entry_ : nullptr;
    if (body && !entry.trigger) {
        AttachPart(entry, *body);
        return;
    }
    entry.body = body;
    if (body) {
        body->triggers.PushBack(&entry);
    } else {
        staticsChanged_ = true;
    }
    BuildStandalone(entry);
}

void BulletWorld::BuildStandalone(ColliderEntry& entry) {
    auto object = objectPool_.Make();
    object->setCollisionShape(entry.shape.get());
    entry.breakingThreshold = SolidTouch::ShapeThreshold(*entry.shape);
    object->setUserIndex(kColliderOwner);
    object->setUserPointer(&entry);
    int flags = object->getCollisionFlags();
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
    entry.pose = ColliderPose(entry);
    object->setWorldTransform(ToBullet(entry.pose));
    world_->addCollisionObject(object.get(), static_cast<int>(LayerMatrix::Bit(entry.layer)),
                               static_cast<int>(layers_.MaskOf(entry.layer)));
    MarkTriggerProxy(*object);
    entry.object = std::move(object);
}

// Searches for solid colliders pass a trigger's proxy over without reading its object.
void BulletWorld::MarkTriggerProxy(btCollisionObject& object) {
    if (object.hasContactResponse()) return;
    broadphase_->MarkTrigger(object.getBroadphaseHandle());
}

void BulletWorld::AttachPart(ColliderEntry& entry, BodyEntry& body) {
    entry.body = &body;
    entry.part = true;
    entry.local = LocalPose(entry);
    auto at =
        std::upper_bound(body.parts.begin(), body.parts.end(), &entry,
                         [](const ColliderEntry* x, const ColliderEntry* y) {
                             return x->collider->creationIndex() < y->collider->creationIndex();
                         });
    body.parts.Insert(static_cast<size_t>(at - body.parts.begin()), &entry);
    NeedsRebuild(body);
}

void BulletWorld::Add(Rigidbody& rigidbody) {
    auto entry = bodyPool_.Make();
    entry->rigidbody = &rigidbody;
    entry->transform = &rigidbody.transform();
    entry->index = bodies_.size();
    entry->compound = compoundPool_.Make();
    const Transform& t = rigidbody.transform();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, entry->compound.get());
    info.m_startWorldTransform = ToBullet(t.position(), t.rotation());
    entry->body = rigidBodyPool_.Make(info);
    entry->body->setUserIndex(kBodyOwner);
    entry->body->setUserPointer(entry.get());
    entry->body->forceActivationState(DISABLE_DEACTIVATION);
    entry->bulletPosition = entry->transformPosition = t.position();
    entry->bulletRotation = entry->transformRotation = t.rotation();
    rigidbody.entry_ = entry.get();
    BodyEntry& added = *entry;
    bodies_.push_back(std::move(entry));
    ApplySettings(added);
    added.body->setLinearVelocity(ToBullet(rigidbody.velocity_) * added.body->getLinearFactor());
    added.body->setAngularVelocity(ToBullet(rigidbody.angularVelocity_) *
                                   added.body->getAngularFactor());
    // Colliders below may have been static, or parts of a body further up.
    MarkSubtreeDirty(rigidbody.gameObject());
}

void BulletWorld::Remove(Rigidbody& rigidbody) {
    BodyEntry* entry = rigidbody.entry_;
    if (!entry) return;
    rigidbody.velocity_ = ToGlm(Motion(*entry).getLinearVelocity());
    rigidbody.angularVelocity_ = ToGlm(entry->body->getAngularVelocity());
    DetachAll(*entry);
    ForgetStaleAabb(*entry->body, entry->bounds);
    if (entry->body->isInWorld()) world_->removeRigidBody(entry->body.get());
    if (entry->dirty) std::erase(pendingBodies_, entry);
    bodyGap_ = std::min(bodyGap_, entry->index);
    bodies_[entry->index].reset();
    rigidbody.entry_ = nullptr;
}

void BulletWorld::ApplySettings(Rigidbody& rigidbody) {
    if (rigidbody.entry_) ApplySettings(*rigidbody.entry_);
}

void BulletWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layers_.Collide(layerA, layerB) == collide) return;
    layers_.SetCollision(layerA, layerB, collide);
    for (auto& body : bodies_) {
        if (body) NeedsRebuild(*body);  // their layer unions change
    }
    filtersDirty_ = true;
}

void BulletWorld::SetGravity(glm::vec3 gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBullet(gravity));
}

size_t BulletWorld::colliderCount() const {
    return static_cast<size_t>(std::count_if(colliders_.begin(), colliders_.end(),
                                             [](const auto& entry) { return entry != nullptr; }));
}

void BulletWorld::MarkSubtreeDirty(GameObject& object) {
    for (const auto& component : object.components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (collider && collider->entry_) NeedsBuild(*collider->entry_);
    }
    for (Transform* child : object.transform().children())
        MarkSubtreeDirty(child->gameObject());
}

// Frees a body's colliders to re-attach (to a body further up, or as statics) at the next build.
void BulletWorld::DetachAll(BodyEntry& entry) {
    for (ColliderEntry* part : entry.parts) {
        part->body = nullptr;
        part->part = false;
        NeedsBuild(*part);
    }
    for (ColliderEntry* trigger : entry.triggers) {
        trigger->body = nullptr;
        NeedsBuild(*trigger);
    }
    entry.parts.Clear();
    entry.triggers.Clear();
}

void BulletWorld::RebuildCompound(BodyEntry& entry) {
    entry.dirty = false;
    btRigidBody& body = *entry.body;
    const bool wasInWorld = body.isInWorld();
    if (wasInWorld) world_->removeRigidBody(&body);
    auto compound = compoundPool_.Make();
    entry.layerBits = 0;
    entry.layerMask = 0;
    for (ColliderEntry* part : entry.parts) {
        compound->addChildShape(part->local, part->shape.get());
        entry.layerBits |= LayerMatrix::Bit(part->layer);
        entry.layerMask |= layers_.MaskOf(part->layer);
    }
    body.setCollisionShape(compound.get());
    entry.breakingThreshold = SolidTouch::ShapeThreshold(*compound);
    entry.compound = std::move(compound);
    entry.retiredShapes.clear();
    ApplySettings(entry);
}

// Mass, damping, locks, gravity and the kinematic flag; (re)adds the body to the world.
void BulletWorld::ApplySettings(BodyEntry& entry) {
    Motion(entry);  // a body turning dynamic goes on as it moved
    Rigidbody& rigidbody = *entry.rigidbody;
    btRigidBody& body = *entry.body;
    if (body.isInWorld()) world_->removeRigidBody(&body);
    if (entry.kinematic && !rigidbody.isKinematic()) {
        // Its simulated pose starts where the transform put it (see SyncBody).
        entry.bulletPosition = entry.transformPosition;
        entry.bulletRotation = entry.transformRotation;
    }
    entry.kinematic = rigidbody.isKinematic();
    entry.continuous = rigidbody.continuousDetection();

    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rigidbody.isKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    } else {
        body.setCollisionFlags(flags);
        float mass = rigidbody.mass();
        if (!std::isfinite(mass) || mass < kMinimumMass) {
            Warn(rigidbody, fmt::format("mass {} is not positive, using {}", mass, kMinimumMass));
            mass = kMinimumMass;
        }
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (!entry.parts.empty()) entry.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    const glm::bvec3 lockedMotion = rigidbody.freezePosition();
    const glm::bvec3 lockedRotation = rigidbody.freezeRotation();
    body.setLinearFactor(btVector3(lockedMotion.x ? 0.0f : 1.0f, lockedMotion.y ? 0.0f : 1.0f,
                                   lockedMotion.z ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(lockedRotation.x ? 0.0f : 1.0f, lockedRotation.y ? 0.0f : 1.0f,
                                    lockedRotation.z ? 0.0f : 1.0f));
    // Bullet damps as (1 - d)^t; drag k decays as exp(-k t).
    const auto damping = [](float drag) {
        return std::isfinite(drag) && drag > 0.0f ? 1.0f - std::exp(-drag) : 0.0f;
    };
    body.setDamping(damping(rigidbody.drag()), damping(rigidbody.angularDrag()));
    body.updateInertiaTensor();

    const bool continuous = rigidbody.continuousDetection() && !rigidbody.isKinematic();
    float thinnest = 0.0f;
    for (const ColliderEntry* part : entry.parts) {
        const ColliderShape& g = part->geometry;
        const float size = g.kind == ColliderShape::Kind::Box
                               ? std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z})
                               : g.radius;
        thinnest = thinnest == 0.0f ? size : std::min(thinnest, size);
    }
    body.setCcdMotionThreshold(continuous ? thinnest : 0.0f);
    body.setCcdSweptSphereRadius(continuous ? 0.8f * thinnest : 0.0f);

    if (rigidbody.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    // A kinematic body without solid colliders meets nothing itself (its triggers are objects
    // of their own): keeping it out of Bullet halves the work of crowds of trigger-carrying units.
    // One with colliders only collides: its motion is worked out here (SyncBody), so Bullet's
    // dynamics need not go over it every step.
    if (rigidbody.isKinematic()) {
        if (!entry.parts.empty()) {
            world_->addCollisionObject(&body, static_cast<int>(entry.layerBits),
                                       static_cast<int>(entry.layerMask));
        }
    } else {
        // The bounds of a dynamic body span its last motion: not one from before it left.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        world_->addRigidBody(&body, static_cast<int>(entry.layerBits),
                             static_cast<int>(entry.layerMask));
    }
    body.forceActivationState(DISABLE_DEACTIVATION);
}

namespace {

// Drops the removed entries, the first at `gap`: only those after it move and are renumbered,
// and those before it are not looked at (a crowd lies before the shots that come and go).
template <class EntryPtr>
void Squeeze(std::vector<EntryPtr>& entries, size_t& gap) {
    if (gap >= entries.size()) return;
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(gap);
    entries.erase(std::remove(first, entries.end(), nullptr), entries.end());
    for (size_t i = gap; i < entries.size(); ++i)
        entries[i]->index = i;
    gap = SIZE_MAX;
}

}  // namespace

void BulletWorld::Compact() {
    Squeeze(colliders_, colliderGap_);
    Squeeze(bodies_, bodyGap_);
}

// ---- Syncing ----

// Structure only: what was added, removed or reshaped since the last build.
// Building colliders may list bodies; entries built meanwhile stay listed, no longer dirty.
void BulletWorld::BuildPending() {
    for (ColliderEntry* entry : pendingColliders_) {
        if (entry->dirty) Build(*entry);
    }
    pendingColliders_.clear();
    RebuildPendingBodies();
}

void BulletWorld::RebuildPendingBodies() {
    for (BodyEntry* body : pendingBodies_) {
        if (body->dirty) RebuildCompound(*body);
    }
    pendingBodies_.clear();
}

// `step` is the time the coming step covers, 0 when syncing for queries only.
// A body's colliders and bounds are synced in its own visit, while what they read of it is at
// hand: with crowds that outgrow the caches, every further pass over them costs as much again.
// Colliders to rebuild are built after the visits, which must not reshape the lists they walk.
void BulletWorld::Sync(float step) {
    Compact();
    BuildPending();
    ApplyLayerChanges();
    sweepers_.clear();
    const bool stepping = step > 0.0f;
    for (auto& body : bodies_) {
        SyncBody(*body, step);
        for (ColliderEntry* part : body->parts)
            SyncCollider(*part);
        for (ColliderEntry* trigger : body->triggers)
            SyncCollider(*trigger);
        if (stepping && body->bounds.canSweep) MarkSweeping(*body);
        RefreshStaleAabbs(stepping);
    }
    for (ColliderEntry* entry : Statics())
        SyncCollider(*entry);
    for (ColliderEntry* entry : rebuilds_)
        Build(*entry);
    rebuilds_.clear();
    RebuildPendingBodies();
    if (filtersDirty_) RefreshFilters();
}

// A built collider takes its object's new layer; one still to be built takes it then.
void BulletWorld::ApplyLayerChanges() {
    for (ColliderEntry* entry : relayered_) {
        entry->relayered = false;
        if (!entry->part && !entry->object) continue;
        const int layer = ValidLayer(*entry);
        if (layer == entry->layer) continue;
        entry->layer = layer;
        if (entry->part) {
            NeedsRebuild(*entry->body);
        } else {
            filtersDirty_ = true;
        }
    }
    relayered_.clear();
}

// The colliders of no body, in registration order; listed again only when one comes or goes.
const std::vector<ColliderEntry*>& BulletWorld::Statics() {
    if (staticsChanged_) {
        staticsChanged_ = false;
        statics_.clear();
        for (const auto& entry : colliders_) {
            if (entry->object && !entry->body) statics_.push_back(entry.get());
        }
    }
    return statics_;
}

// Its bounds span its motion in the step, moved or not, and so do those of its triggers.
void BulletWorld::MarkSweeping(BodyEntry& entry) {
    MarkAabbStale(entry);
    for (ColliderEntry* trigger : entry.triggers) {
        if (trigger->bounds.canSweep && trigger->object) MarkAabbStale(*trigger);
    }
}

namespace {

// Its motion over the coming step, which pushes what it meets; Bullet works it out only for
// the bodies it simulates.
void SetKinematicVelocity(btRigidBody& body, const btTransform& from, float step) {
    const btTransform& to = body.getWorldTransform();
    btVector3 linear = (to.getOrigin() - from.getOrigin()) / step;
    btVector3 angular(0.0f, 0.0f, 0.0f);
    if (!(to.getBasis() == from.getBasis())) {
        btTransformUtil::calculateVelocity(from, to, step, linear, angular);
    }
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
}

}  // namespace

// Kinematic bodies follow their transforms; dynamic ones are teleported when code moved them.
// Poses are written to Bullet's objects directly: their update revision, a line of its own
// that nothing here reads, is left alone.
void BulletWorld::SyncBody(BodyEntry& entry, float step) {
    Transform& t = *entry.transform;
    if (entry.movePending) {
        if (entry.movePosition) t.SetPosition(*entry.movePosition);
        if (entry.moveRotation) t.SetRotation(*entry.moveRotation);
        entry.movePosition.reset();
        entry.moveRotation.reset();
        entry.movePending = false;
    }
    btRigidBody& body = *entry.body;
    const glm::vec3 position = t.position();
    const glm::quat rotation = t.rotation();
    const bool kinematic = entry.kinematic;
    if (kinematic && step > 0.0f) {
        entry.motionFrom = body.getWorldTransform();
        entry.motionStep = step;
        entry.motionPending = true;
    }
    entry.bounds.canSweep = entry.continuous && kinematic;
    if (entry.bounds.canSweep) {
        entry.sweepFrom = body.getWorldTransform();
        sweepers_.push_back(&entry);
    }
    if (position != entry.transformPosition || rotation != entry.transformRotation) {
        const btTransform pose = ToBullet(position, rotation);
        body.getWorldTransform() = pose;
        MarkAabbStale(entry);
        entry.transformPosition = position;
        entry.transformRotation = rotation;
        // A dynamic body is teleported; a kinematic one moves, and its velocity follows.
        if (!kinematic) {
            body.setInterpolationWorldTransform(pose);
            entry.bulletPosition = position;
            entry.bulletRotation = rotation;
        }
    }
}

const btRigidBody& BulletWorld::Motion(BodyEntry& entry) {
    if (entry.motionPending) {
        entry.motionPending = false;
        SetKinematicVelocity(*entry.body, entry.motionFrom, entry.motionStep);
    }
    return *entry.body;
}

// Only a dynamic body feels a kinematic one's velocity (the solver pushes it).
void BulletWorld::ResolveMotion() {
    if (world_->getNonStaticRigidBodies().size() == 0) return;
    for (auto& entry : bodies_)
        Motion(*entry);
}

void BulletWorld::SyncCollider(ColliderEntry& entry) {
    if (entry.transform->parent() != entry.parent) {
        rebuilds_.push_back(&entry);  // re-parented: maybe onto another body now
        return;
    }
    if (entry.part) {
        SyncPart(entry);
    } else {
        SyncStandalone(entry);
    }
}

void BulletWorld::SyncPart(ColliderEntry& entry) {
    const Transform& t = *entry.transform;
    if (t.lossyScale() != entry.scale) {
        rebuilds_.push_back(&entry);  // a new shape; the body rebuilds its compound
        return;
    }
    // On the body's own object only the scale or the centre move it, and either rebuilds it.
    if (&t == entry.body->transform) return;
    const btTransform local = LocalPose(entry);
    if (local == entry.local) return;
    entry.local = local;
    auto& parts = entry.body->parts;
    const int child =
        static_cast<int>(std::find(parts.begin(), parts.end(), &entry) - parts.begin());
    BodyEntry& body = *entry.body;
    body.compound->updateChildTransform(child, local);
    body.breakingThreshold = SolidTouch::ShapeThreshold(*body.compound);  // its bounds moved
    MarkAabbStale(body);
}

// The pose is all that is placed of the transform (its scale goes into the shape), so an
// unchanged pose needs nothing, and nothing more of the transform is read than the pose.
void BulletWorld::SyncStandalone(ColliderEntry& entry) {
    btCollisionObject& object = *entry.object;
    entry.bounds.canSweep = entry.body && entry.body->continuous && entry.body->kinematic;
    if (entry.bounds.canSweep) entry.sweepFrom = object.getWorldTransform();
    if (entry.transform->lossyScale() != entry.scale) {
        rebuilds_.push_back(&entry);
        return;
    }
    if (entry.body && entry.transform == entry.body->transform) {
        SyncCarried(entry);
        return;
    }
    const PhysicsPose pose = ColliderPose(entry);
    if (pose.position == entry.pose.position && pose.rotation == entry.pose.rotation) return;
    entry.pose = pose;
    object.getWorldTransform() = ToBullet(pose);
    // Sleeping statics are left out of the step's refresh.
    if (entry.body) {
        MarkAabbStale(entry);
    } else {
        RefreshAabb(object);
    }
}

// On its body's own object (a unit's trigger) the collider is its body's pose, just synced,
// moved by its scaled centre: placed from that transform, its rotation need not be made anew
// from the object's.
void BulletWorld::SyncCarried(ColliderEntry& entry) {
    btCollisionObject& object = *entry.object;
    const btTransform& body = entry.body->body->getWorldTransform();
    const btTransform placed(body.getBasis(), body(ToBullet(entry.center * entry.scale)));
    if (placed == object.getWorldTransform()) return;
    object.getWorldTransform() = placed;
    entry.pose = {ToGlm(placed.getOrigin()), entry.transform->rotation()};
    MarkAabbStale(entry);
}

// The layer matrix or a layer changed: pairs made under the old rules are dropped and made anew.
void BulletWorld::RefreshFilters() {
    filtersDirty_ = false;
    for (auto& body : bodies_) {
        if (body->body->isInWorld()) Refilter(*body->body, body->layerBits, body->layerMask);
    }
    for (auto& entry : colliders_) {
        if (entry->object) {
            Refilter(*entry->object, LayerMatrix::Bit(entry->layer), layers_.MaskOf(entry->layer));
        }
    }
}

// Bullet's filter group and mask of an object are its layer bits and the layers they meet, as
// ObjectsMeet has them: the broadphase pairs and searches by them without reading the objects.
void BulletWorld::Refilter(btCollisionObject& object, uint32_t bits, uint32_t mask) {
    btBroadphaseProxy& proxy = *object.getBroadphaseHandle();
    proxy.m_collisionFilterGroup = static_cast<int>(bits);
    proxy.m_collisionFilterMask = static_cast<int>(mask);
    world_->refreshBroadphaseProxy(&object);
    MarkTriggerProxy(object);
}

// Bullet holds the dynamic bodies as its non-static ones (kinematic bodies are objects only).
void BulletWorld::WriteBackDynamicBodies() {
    const btAlignedObjectArray<btRigidBody*>& dynamic = world_->getNonStaticRigidBodies();
    for (int i = 0; i < dynamic.size(); ++i) {
        BodyEntry* entry = static_cast<BodyEntry*>(dynamic[i]->getUserPointer());
        const btTransform& pose = entry->body->getWorldTransform();
        const glm::vec3 position = ToGlm(pose.getOrigin());
        const glm::quat rotation = ToGlm(pose.getRotation());
        if (position == entry->bulletPosition && rotation == entry->bulletRotation) continue;
        MarkAabbStale(*entry);
        entry->bulletPosition = position;
        entry->bulletRotation = rotation;
        Transform& t = *entry->transform;
        t.SetPositionAndRotation(position, rotation);
        entry->transformPosition = t.position();
        entry->transformRotation = t.rotation();
    }
}

void BulletWorld::SyncTransforms() {
    Sync(0.0f);
}

void BulletWorld::PrepareQuery() {
    BuildPending();
    RefreshStaleAabbs(false);
}

// Moved since its bounds were refreshed: the syncs refresh what they mark as they go; what a
// step moved waits for the sweeps or the next query.
void BulletWorld::MarkAabbStale(BodyEntry& entry) {
    MarkAabbStale(*entry.body, entry.bounds, entry.sweepFrom);
}

void BulletWorld::MarkAabbStale(ColliderEntry& entry) {
    MarkAabbStale(*entry.object, entry.bounds, entry.sweepFrom);
}

void BulletWorld::MarkAabbStale(btCollisionObject& object, BoundsState& state,
                                const btTransform& sweepFrom) {
    if (state.listed) return;
    state.listed = true;
    staleAabbs_.push_back({&object, &state, &sweepFrom});
}

// Before the object is freed.
void BulletWorld::ForgetStaleAabb(btCollisionObject& object, BoundsState& state) {
    if (!state.listed) return;
    state.listed = false;
    std::erase_if(staleAabbs_, [&](const StaleBounds& stale) { return stale.object == &object; });
}

// Stepping, a swept mover's bounds span its motion since the last step, so its sweep needs to
// look only at what it is paired with.
void BulletWorld::RefreshStaleAabbs(bool stepping) {
    for (const StaleBounds& stale : staleAabbs_) {
        stale.state->listed = false;
        btCollisionObject& object = *stale.object;
        if (!object.getBroadphaseHandle()) continue;  // a body with no solid collider
        if (stepping && stale.state->canSweep) {
            SetSweptAabb(object, *stale.sweepFrom);
        } else {
            RefreshAabb(object);
        }
    }
    staleAabbs_.clear();
}

// Bullet's own refresh, without reading the parts of the object it needs only for dynamic
// bodies (their bounds reach ahead along their motion) and for runaway bounds, left to it.
void BulletWorld::RefreshAabb(btCollisionObject& object) {
    if (!object.isStaticOrKinematicObject()) {
        world_->updateSingleAabb(&object);
        return;
    }
    btVector3 min, max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    min -= threshold;
    max += threshold;
    if (!object.isStaticObject() && (max - min).length2() >= btScalar(1e12)) {
        world_->updateSingleAabb(&object);
        return;
    }
    broadphase_->setAabb(object.getBroadphaseHandle(), min, max, dispatcher_.get());
}

void BulletWorld::SetSweptAabb(btCollisionObject& object, const btTransform& from) {
    const btCollisionShape& shape = *object.getCollisionShape();
    btVector3 min, max, endMin, endMax;
    shape.getAabb(from, min, max);
    shape.getAabb(object.getWorldTransform(), endMin, endMax);
    min.setMin(endMin);
    max.setMax(endMax);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    broadphase_->setAabb(object.getBroadphaseHandle(), min - threshold, max + threshold,
                         dispatcher_.get());
}

// ---- Stepping ----

void BulletWorld::Step(float step) {
    Sync(step);
    ResolveMotion();
    ForgetUnsolvedContactPoints();
    contacts_.clear();
    world_->stepSimulation(step, 0);
    WriteBackDynamicBodies();
    CollectContacts();
    tracker_.Advance(contacts_);
}

// Bullet keeps contact points from step to step for its solver, and only drops one once it has
// drifted away; a trigger or a kinematic body moving through a static one would seem to
// overlap for steps after it left. Pairs the solver ignores start each step afresh.
void BulletWorld::ForgetUnsolvedContactPoints() {
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
        if (!dispatcher_->needsResponse(manifold->getBody0(), manifold->getBody1())) {
            manifold->clearManifold();
        }
    }
}

// Into contacts_, after the trigger pairs the narrow phase found.
void BulletWorld::CollectContacts() {
    std::vector<ContactTracker::Contact>& contacts = contacts_;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            ColliderEntry* a = Leaf(manifold->getBody0(), point.m_index0);
            ColliderEntry* b = Leaf(manifold->getBody1(), point.m_index1);
            if (!a || !b || !LeavesMeet(*a, *b)) continue;
            const bool trigger = a->trigger || b->trigger;
            // Solid contacts keep within Bullet's breaking distance; triggers must overlap.
            const float reach = trigger ? 0.0f : manifold->getContactBreakingThreshold();
            if (point.getDistance() > reach) continue;
            contacts.push_back({a->collider, b->collider, trigger});
        }
    }
    CollectSweeps(contacts);
}

namespace {

// Finds the earliest new touch along a swept shape's path.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const BulletWorld& world, ContactTracker& tracker,
                  const btCollisionObject& moverObject, ColliderEntry& mover)
        : world_(world), tracker_(tracker), moverObject_(moverObject), mover_(mover) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world_.ObjectsMeet(&moverObject_,
                                  static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* other = BulletWorld::Leaf(result.m_hitCollisionObject, child);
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
    const BulletWorld& world_;
    ContactTracker& tracker_;
    const btCollisionObject& moverObject_;
    ColliderEntry& mover_;
};

}  // namespace

// The mover's bounds spanned its motion in the step (see DynamicsWorld), so what it may have
// met along the way is what it was paired with.
ColliderEntry* BulletWorld::FirstSweepHit(ColliderEntry& mover, const btTransform& from,
                                          const btTransform& to, btScalar& fraction) {
    const btCollisionObject& moverObject =
        mover.part ? *mover.body->body : static_cast<const btCollisionObject&>(*mover.object);
    SweepCallback callback(*this, tracker_, moverObject, mover);
    callback.m_closestHitFraction = fraction;
    const btBroadphaseProxy& proxy = *moverObject.getBroadphaseHandle();
    // Sliding without turning, the mover stays within its bounds over the motion: a partner
    // filed near them but outside is out of reach. A turning one may sweep past them.
    const bool sliding = from.getBasis() == to.getBasis();
    for (btBroadphaseProxy* partner : PairCache::Partners(&proxy)) {
        if (callback.m_closestHitFraction == 0.0f) break;
        if (sliding && !TestAabbAgainstAabb2(proxy.m_aabbMin, proxy.m_aabbMax, partner->m_aabbMin,
                                             partner->m_aabbMax)) {
            continue;
        }
        if (!callback.needsCollision(partner)) continue;
        auto* object = static_cast<btCollisionObject*>(partner->m_clientObject);
        btCollisionWorld::objectQuerySingle(mover.shape.get(), from, to, object,
                                            object->getCollisionShape(),
                                            object->getWorldTransform(), callback, 0.0f);
    }
    if (callback.hit) fraction = callback.m_closestHitFraction;
    return callback.hit;
}

// Continuous kinematic bodies: the first new touch along each one's motion since the last step,
// so a fast mover meets what it jumped over.
void BulletWorld::CollectSweeps(std::vector<ContactTracker::Contact>& contacts) {
    RefreshStaleAabbs(false);  // dynamic bodies moved in the step
    for (BodyEntry* entry : sweepers_) {
        const btTransform& to = entry->body->getWorldTransform();
        if (to == entry->sweepFrom) continue;
        btScalar fraction = 1.0f;
        ColliderEntry* mover = nullptr;
        ColliderEntry* hit = nullptr;
        for (ColliderEntry* part : entry->parts) {
            if (auto* found = FirstSweepHit(*part, entry->sweepFrom * part->local, to * part->local,
                                            fraction)) {
                mover = part;
                hit = found;
            }
        }
        for (ColliderEntry* trigger : entry->triggers) {
            if (!trigger->bounds.canSweep || !trigger->object) continue;
            if (auto* found = FirstSweepHit(*trigger, trigger->sweepFrom,
                                            trigger->object->getWorldTransform(), fraction)) {
                mover = trigger;
                hit = found;
            }
        }
        if (hit)
            contacts.push_back({mover->collider, hit->collider, mover->trigger || hit->trigger});
    }
}

}  // namespace stackfort
