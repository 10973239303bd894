#pragma once

// The scene's physics (Bullet underneath, never seen here).
//
// Each fixed step: the world reads the transforms of kinematic bodies and static colliders
// (code-moved ones are updated, unmoved ones cost a comparison) and of dynamic bodies teleported
// by code, steps the simulation, writes the dynamic bodies' poses to their transforms, sweeps the
// motion of continuous kinematic bodies, and then delivers the trigger and collision callbacks
// (rules in ContactTracker.h). Contacts of a dynamic body are those at the start of the step.
//
// Pairs interact when the layer matrix lets their objects' layers meet and at least one side has
// a rigid body (dynamic or kinematic); two static colliders never report each other. Solid
// contacts push only where a dynamic body is involved.
//
// Queries (OverlapSphere, Raycast) see the poses of the last step, or of the last
// SyncTransforms(), plus colliders enabled since, at their current pose.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/JsonFwd.h"
#include "platform/core/SceneSystem.h"

namespace stackfort {

class BulletWorld;
class Collider;
class Rigidbody;
class Scene;
enum class ForceMode;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

class PhysicsWorld : public SceneSystem {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr glm::vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Reads a scene file's "physics" section into the scene's world:
    //   {"ignore": [["Player", "Player"], ["Enemy", "Ground"]], "gravity": [0, -9.81, 0]}
    // Layer names are the scene's (scene.layers()). Reports every problem through `error` and
    // returns false when there was any; what was valid is applied.
    static bool Configure(Scene& scene, const Json& section,
                          const std::function<void(std::string)>& error);

    // Layer pairs that interact (collide, push and trigger); every pair does by default.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;
    // Bit i of a mask stands for layer i.
    static uint32_t LayerBit(int layer);

    glm::vec3 gravity() const;
    void SetGravity(glm::vec3 gravity);

    // Colliders whose shapes touch the sphere, on the layers of `layerMask`, in creation order.
    // A negative or not finite radius finds nothing.
    std::vector<Collider*> OverlapSphere(glm::vec3 centre, float radius,
                                         uint32_t layerMask = kAllLayers,
                                         bool includeTriggers = true);
    // The same answer into `found` (emptied first), for callers that query often: once `found`
    // has grown to the answers' size, a query allocates nothing.
    void OverlapSphere(glm::vec3 centre, float radius, std::vector<Collider*>& found,
                       uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    // The nearest collider along the ray within maxDistance. A ray starting inside a collider
    // does not report that collider.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    // Brings every collider and kinematic body to its transform now, for queries that must see
    // motion made since the last step.
    void SyncTransforms();

    size_t colliderCount() const;
    size_t contactCount() const;

    void OnFixedStep(float step) override;

private:
    friend class Collider;
    friend class Rigidbody;

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Discard(Collider& collider);
    void MarkChanged(Collider& collider);
    void MarkLayerChanged(Collider& collider);

    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void ApplySettings(Rigidbody& body);
    glm::vec3 BodyVelocity(const Rigidbody& body) const;
    void SetBodyVelocity(Rigidbody& body, glm::vec3 velocity);
    glm::vec3 BodyAngularVelocity(const Rigidbody& body) const;
    void SetBodyAngularVelocity(Rigidbody& body, glm::vec3 velocity);
    void AddBodyForce(Rigidbody& body, glm::vec3 force, ForceMode mode);
    void MoveBody(Rigidbody& body, const glm::vec3* position, const glm::quat* rotation);

    std::unique_ptr<BulletWorld> impl_;
};

}  // namespace stackfort
