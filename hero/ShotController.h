#pragma once

// The hero's automatic fire. A sphere queried every frame finds enemies in reach: the standing
// hero turns toward the nearest and a ring marks it on the ground. The hero's shot trigger fires
// the gun at whatever enemy stays inside it, walking or not, at most once per cooldown, in the
// direction the hero faces. Lives on the trigger's own object, so only that zone's contacts fire.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/physics/Collider.h"

namespace stackfort {

class Animator;
class AudioSource;
class MovementPlayer;
class PhysicsWorld;
class PlayerController;

class ShotController : public Component {
public:
    static constexpr std::string_view kTypeName = "ShotController";
    static void Declare(Declaration<ShotController>& d);

    void Start() override;
    void Update() override;
    void OnTriggerStay(Collider& other) override;

    bool IsCanShot() const { return isCanShot; }
    void SetIsCanShot(bool value) { isCanShot = value; }
    bool IsHaveEnemy() const { return isHaveEnemy; }
    Collider* NearestCollider() const { return nearestCollider.get(); }

private:
    void Aim();
    Collider* FindNearestResource();
    void Shot();
    Routine DelayShot();
    void SetUpperState(int state);

    // Scene-configured.
    glm::vec3 spread{0.0f};
    float speedRotation = 10.0f;
    float radiusDetect = 8.0f;
    float cooldownShot = 0.5f;
    Ref<GameObject> hitCollidersPosition;
    LayerMask layerMaskEnemy;
    Ref<GameObject> placeSpawnProjectile;
    Ref<GameObject> projectilePrefab;
    Ref<GameObject> regionTarget;
    Ref<MovementPlayer> _movementPlayer;
    Ref<PlayerController> _playerController;
    Ref<Animator> _animator;
    Ref<AudioSource> audioSourceShot;

    // Run-time state.
    bool isCanShot = true;
    bool isHaveEnemy = false;
    float distance = 0.0f;
    float currentDistance = 0.0f;
    // Reused every frame: the query allocates nothing once it has grown.
    std::vector<Collider*> hitColliders;
    Ref<Collider> nearestCollider;
    PhysicsWorld* physics_ = nullptr;
};

}  // namespace stackfort
