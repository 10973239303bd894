/*
 * Runs the hero's aiming and firing as two linked paths. Each frame a sphere query refills the
 * list of enemy colliders, and a standing hero is turned toward the nearest of them with a ring
 * placed there. Trigger contacts fire the projectile and raise the flag that lets aiming begin, so
 * the sphere alone does not start a turn. The flag drops once the sphere is empty, and a delayed
 * routine reopens the gate between shots.
 */
#include "hero/ShotController.h"

#include <algorithm>
#include <limits>

#include "army/BotController.h"
#include "base/CompleteBuildingController.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "hero/StateAnim.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "ui/SoundManager.h"
#include "ui/VibrationController.h"

namespace stackfort {

// References marked required are dereferenced without a check below; the ring, animator and shot
// sound are optional, so each use of those tests for null first.
void ShotController::Declare(Declaration<ShotController>& d) {
    d.Field("spread", &ShotController::spread)
        .Min(0)
        .Field("speedRotation", &ShotController::speedRotation)
        .Min(0)
        .Field("radiusDetect", &ShotController::radiusDetect)
        .Min(0)
        .Field("cooldownShot", &ShotController::cooldownShot)
        .Min(0)
        .Field("hitCollidersPosition", &ShotController::hitCollidersPosition)
        .Required()
        .Field("layerMaskEnemy", &ShotController::layerMaskEnemy)
        .Field("placeSpawnProjectile", &ShotController::placeSpawnProjectile)
        .Required()
        .Field("projectilePrefab", &ShotController::projectilePrefab)
        .Required()
        .Field("regionTarget", &ShotController::regionTarget)
        .Field("_movementPlayer", &ShotController::_movementPlayer)
        .Required()
        .Field("_playerController", &ShotController::_playerController)
        .Required()
        .Field("_animator", &ShotController::_animator)
        .Field("audioSourceShot", &ShotController::audioSourceShot);
}

// ---- Aim ----

void ShotController::Start() {
    physics_ = scene().FindSystem<PhysicsWorld>();
}

void ShotController::Update() {
    if (!physics_) return;
    physics_->OverlapSphere(hitCollidersPosition->transform().position(), radiusDetect,
                            hitColliders, layerMaskEnemy.bits);
    // Only an empty sphere lowers the flag here, so an enemy that leaves the trigger but stays
    // within radiusDetect keeps the hero aiming.
    if (hitColliders.empty()) isHaveEnemy = false;
    if (!_movementPlayer->IsMoving() && isHaveEnemy) {
        Aim();
    } else if (regionTarget && regionTarget->activeSelf()) {
        SetShown(regionTarget, false);
    }
}

void ShotController::Aim() {
    if (hitColliders.empty()) {
        isHaveEnemy = false;
        SetShown(regionTarget, false);
        SetUpperState(static_cast<int>(StateAnim::Idle));
        return;
    }
    Collider* target = FindNearestResource();
    if (!target) return;
    Transform& hero = _playerController->transform();
    const glm::vec3 toTarget = target->transform().position() - hero.position();
    const glm::vec3 look = math::EulerAngles(math::LookRotation(toTarget, math::kUp));
    const glm::vec3 current = hero.eulerAngles();
    // Takes only the yaw from the look direction and keeps the current pitch and roll, so a target
    // higher or lower than the hero doesn't tilt the body.
    const glm::quat desired = math::Euler({current.x, look.y, current.z});
    // At speed 10 and a 0.02 s frame this covers 0.2 of the remaining turn; from 0.1 s upward the
    // clamp gives 1, which lands on the target instead of overshooting.
    const float fraction = std::clamp(speedRotation * scene().time().deltaTime, 0.0f, 1.0f);
    hero.SetRotation(math::Lerp(hero.rotation(), desired, fraction));
    if (!regionTarget) return;
    SetShown(regionTarget, true);
    if (Collider* nearest = FindNearestResource())
        regionTarget->transform().SetPosition(nearest->transform().position());
}

// Ties go to the earlier entry of the query.
Collider* ShotController::FindNearestResource() {
    // Must restart at infinity on each search, or the previous minimum would reject enemies that
    // are now farther away.
    distance = std::numeric_limits<float>::infinity();
    for (Collider* entry : hitColliders) {
        currentDistance = glm::distance(transform().position(), entry->transform().position());
        if (currentDistance < distance) {
            nearestCollider = entry;
            distance = currentDistance;
        }
    }
    return nearestCollider.get();
}

// ---- Fire ----

void ShotController::OnTriggerStay(Collider& other) {
    GameObject& object = other.gameObject();
    if (object.GetComponent<BotController>() || object.GetComponent<CompleteBuildingController>())
        Shot();
}

void ShotController::Shot() {
    // Set ahead of the cooldown gate, so contacts during the wait still keep aiming active.
    isHaveEnemy = true;
    if (!isCanShot) return;
    isCanShot = false;
    if (audioSourceShot && SoundManager::SoundOn(*this)) audioSourceShot->Play();
    if (VibrationController::VibrationEnabled(*this)) VibrationController::LightPulse(*this);
    _playerController->EnableWeapons();
    SetUpperState(static_cast<int>(StateAnim::Attack));
    Random& random = scene().random();
    const float rx = random.Range(-spread.x, spread.x);
    // Yaw comes from this object and pitch from the spread alone: facing 90 with spread.y 5 gives
    // a heading between 85 and 95.
    const float yaw = transform().eulerAngles().y;
    const float ry = random.Range(-spread.y, spread.y);
    scene().Instantiate(*projectilePrefab, placeSpawnProjectile->transform().position(),
                        math::Euler({rx, yaw + ry, 0.0f}));
    StartRoutine(DelayShot());
}

// Reopens the gate closed in Shot; a cooldown of 0.5 allows at most about two shots a second,
// however often contacts report.
Routine ShotController::DelayShot() {
    co_await Wait(cooldownShot);
    isCanShot = true;
}

void ShotController::SetUpperState(int state) {
    if (_animator) _animator->SetInteger("StateUp", state);
}

}  // namespace stackfort
