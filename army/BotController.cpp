/*
 * Drives one unit through a cycle of timed routines: search for colliders, choose a target, chase
 * it, turn to face it, strike or shoot, wait out the cooldown and search again. The target lives
 * in enemy, which the chase, the turn and the melee strike read; once it is empty the unit goes
 * back to searching. Orders to walk to the standing point, teleport, defend or die stop the
 * running routines first, so that a leftover one does not work against them. SetParametrs has to
 * come before the calls that start movement. A death is reported to the barracks and, unless
 * instant, to the wave controller.
 */
#include "army/BotController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "army/BarracksController.h"
#include "army/ProjectileController.h"
#include "army/WeaponController.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiSlider.h"
#include "ui/SoundManager.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

constexpr float kPointArrivalDistance = 1.0f;
// Units aim at a target's chest, not its feet.
constexpr glm::vec3 kAimOffset{0.0f, 2.0f, 0.0f};
// A dot product above this means the yaws differ by less than about 0.16 degrees, which counts as
// no difference.
constexpr float kSameYaw = 0.999999f;
// A defender stops running home somewhere in this band (whole units) around its main building.
constexpr int kDefendDistanceMin = 20;
constexpr int kDefendDistanceMax = 34;

// A quaternion and its negative are the same rotation, so the sign is dropped. The dot product is
// the cosine of half the angle: for yaws 90 degrees apart it is about 0.707, acos gives 45 degrees
// and doubling gives 90.
float YawDifference(glm::quat a, glm::quat b) {
    const float dot = std::abs(glm::dot(a, b));
    if (dot > kSameYaw) return 0.0f;
    return glm::degrees(2.0f * std::acos(std::min(dot, 1.0f)));
}

float Yaw(glm::quat rotation) {
    return math::EulerAngles(rotation).y;
}

}  // namespace

// ---- Declaration ----

void BotController::Declare(Declaration<BotController>& d) {
    d.Field("_typeBot", &BotController::_typeBot)
        .Field("_typeAttack", &BotController::_typeAttack)
        .Field("health", &BotController::health)
        .Min(1)
        .Field("radiusDetect", &BotController::radiusDetect)
        .Min(0)
        .Field("layerMaskPoint", &BotController::layerMaskPoint)
        .Field("layerMaskEnemy", &BotController::layerMaskEnemy)
        .Field("layerMaskPlayer", &BotController::layerMaskPlayer)
        .Field("_navMeshAgent", &BotController::_navMeshAgent)
        .Required("a unit walks with its navigation agent")
        .Field("spread", &BotController::spread)
        .Range(0, 180)
        .Field("minimumAngleToAttack", &BotController::minimumAngleToAttack)
        .Range(0, 180)
        .Field("speedRotation", &BotController::speedRotation)
        .Min(0)
        .Field("cooldownShot", &BotController::cooldownShot)
        .Min(0)
        .Field("distanceToShot", &BotController::distanceToShot)
        .Min(0)
        .Field("placeSpawnProjectile", &BotController::placeSpawnProjectile)
        .Field("projectilePrefab", &BotController::projectilePrefab)
        .Field("_weaponController", &BotController::_weaponController)
        .Field("isUseAnimator", &BotController::isUseAnimator)
        .Field("_animator", &BotController::_animator)
        .Field("damageTextPlace", &BotController::damageTextPlace)
        .Field("healthBar", &BotController::healthBar)
        .Field("isUnits", &BotController::isUnits)
        .Field("particleExplosion", &BotController::particleExplosion)
        .Field("model", &BotController::model)
        .Field("colliderObject", &BotController::colliderObject)
        .Field("audioSource", &BotController::audioSource)
        .Field("audioSourceStepTurret", &BotController::audioSourceStepTurret)
        .Operation("MoveToBase", &BotController::MoveToBase)
        .Operation("TeleportOnPointBase", &BotController::TeleportOnPointBase)
        .Operation("DefendMainBuild", &BotController::DefendMainBuild)
        .Operation("DieInstantly", &BotController::DieInstantly)
        .Operation("GetDamage", &BotController::GetDamage)
        .Operation("PlaySound", &BotController::PlaySound)
        .Operation("SoundPlayStepTurret", &BotController::SoundPlayStepTurret)
        .Operation("StopSoundStep", &BotController::StopSoundStep)
        .Validate(CheckWeapons);
}

void BotController::CheckWeapons(const BotController& self, ValidationReport& report) {
    if (self._typeAttack == TypeAttack::Distnat) {
        if (!self.placeSpawnProjectile)
            report.FieldError("placeSpawnProjectile",
                              "a ranged unit fires from its muzzle: must be set");
        if (!self.projectilePrefab)
            report.FieldError("projectilePrefab", "a ranged unit fires this template: must be set");
        else if (!self.projectilePrefab->GetComponent<ProjectileController>())
            report.FieldError("projectilePrefab", "must be a template with a ProjectileController");
    }
    if (self._typeAttack == TypeAttack::Melee && !self._weaponController)
        report.FieldError("_weaponController", "a melee unit strikes with its weapon: must be set");
    if (self.isUseAnimator && !self._animator)
        report.FieldError("_animator", "must be set when isUseAnimator is on");
    // Arrival on a standing point is tested with IsOnly, which needs a mask of a single layer. A
    // mask of binary 1000 has one bit set and passes; 0 and 1100 are refused.
    if (std::popcount(self.layerMaskPoint.bits) != 1)
        report.FieldError("layerMaskPoint", "must hold exactly one layer: the standing points'");
}

NavMeshAgent* BotController::Agent() const {
    return _navMeshAgent.get();
}

BarracksController* BotController::Barracks() const {
    return _barracksController.get();
}

// ---- Set-up ----

void BotController::Start() {
    Initialization();
}

void BotController::Initialization() {
    if (_waveController) _waveController->AddAllUnits(*this, _typeBot);
    isReviveUnit = false;
    if (!healthBar) return;
    healthBar->gameObject().SetActive(false);
    healthBar->SetMaxValue(static_cast<float>(health));
    ShowHealth();
}

void BotController::SetParametrs(BarracksController* barracks, GameObject* mainBuildPlayerPoint,
                                 GameObject* mainBuildEnemyPoint, GameObject* pointAttack,
                                 WaveController* waveController) {
    _barracksController = barracks;
    mainBuildPlayer = mainBuildPlayerPoint;
    mainBuildEnemy = mainBuildEnemyPoint;
    mainBuildAttack = pointAttack;
    _waveController = waveController;
}

void BotController::SetIndividualParametrs(TypeBarracks kind, bool isBackup, bool isAD,
                                           bool isRevive) {
    typeBarracks = kind;
    isBackupUnit = isBackup;
    isADUnit = isAD;
    // A revived unit heads for the attack point and registers as active at once, while others
    // register on reaching their standing point. The flags are set before MoveToBase because the
    // search it starts reads them.
    if (isRevive) {
        isReviveUnit = true;
        isDefendBase = false;
        isStayOnPoint = false;
        MoveToBase();
        AddActiveUnit();
    } else {
        isDefendBase = true;
    }
    SetFlightHeight();
}

void BotController::SetFlightHeight() {
    if (!_navMeshAgent) return;
    if (typeBarracks == TypeBarracks::Airplane || typeBarracks == TypeBarracks::Helicopter)
        _navMeshAgent->baseOffset = scene().random().Range(kFlyingHeightMin, kFlyingHeightMax);
    else if (typeBarracks == TypeBarracks::Hummer)
        _navMeshAgent->baseOffset = kHummerHeight;
}

void BotController::SetPointBase(Transform& point) {
    pointBase = point;
    MoveToPointBase();
}

void BotController::ChangeSettingsAnimator(StateAnim state) {
    if (isUseAnimator && _animator) _animator->SetInteger("State", static_cast<int>(state));
}

bool BotController::IsStartWave() const {
    return _waveController && _waveController->IsStartWave();
}

// ---- Movement and arrival ----

void BotController::SetDestination(const Transform* destination) {
    if (destination && _navMeshAgent) _navMeshAgent->SetDestination(destination->position());
}

void BotController::Resume() {
    if (_navMeshAgent) _navMeshAgent->Resume();
}

void BotController::MoveToPointBase() {
    isStayOnPoint = false;
    StopAllRoutines();
    ChangeSettingsAnimator(StateAnim::Run);
    Resume();
    SetDestination(pointBase.get());
    // With no wave on, a unit that is not revived walks without searching; StayOnPoint starts the
    // search on arrival.
    if (IsStartWave() || isReviveUnit) CheckEnemy(true);
}

void BotController::MoveToBase() {
    if (isDie) return;
    ChangeSettingsAnimator(StateAnim::Run);
    if (mainBuildAttack) SetDestination(&mainBuildAttack->transform());
    Resume();
    CheckEnemy(false);
}

void BotController::TeleportOnPointBase() {
    if (isDie) return;
    StopAllRoutines();
    ChangeSettingsAnimator(StateAnim::Run);
    isStayOnPoint = false;
    // Lets a later DefendMainBuild take hold again, as that call ignores a unit still marked as
    // defending.
    isStartDefend = false;
    // A cooldown cut short would otherwise leave the unit unable to attack for good.
    isCanAttack = true;
    Resume();
    SetDestination(pointBase.get());
    if (pointBase) transform().SetPosition(pointBase->position());
}

void BotController::OnTriggerStay(Collider& other) {
    // remainingDistance only has a meaning for an active agent on the mesh. The test also stops
    // dead units here, since DeathCoroutine switches the agent off.
    if (!_navMeshAgent || !_navMeshAgent->isActiveAndEnabled() || !_navMeshAgent->isOnNavMesh())
        return;
    // Both tests are needed, because the way may lead through another unit's point: with 6 units
    // of path left the trigger is ignored, with 0.5 the unit has arrived.
    if (!layerMaskPoint.IsOnly(other.layer()) ||
        _navMeshAgent->remainingDistance() >= kPointArrivalDistance)
        return;
    // This handler runs again and again while the unit stands in the trigger; the two flags keep
    // registration and settling from being repeated.
    if (!isAddActiveUnit) AddActiveUnit();
    if (!isStayOnPoint) StayOnPoint();
}

void BotController::OnTriggerExit(Collider& other) {
    if (layerMaskPoint.IsOnly(other.layer())) isStayOnPoint = false;
}

void BotController::AddActiveUnit() {
    isAddActiveUnit = true;
    if (!_waveController) return;
    _waveController->AddActiveUnit(*this);
    if (_typeBot == TypeBot::Player) _waveController->AddActivePlayerUnit(*this);
}

// On its point the unit keeps searching and keeps facing its attack point: a minimum angle of
// 0 is never reached, so the turning goes on until something stops it.
void BotController::StayOnPoint() {
    isStayOnPoint = true;
    CheckEnemy(true);
    ChangeSettingsAnimator(StateAnim::Idle);
    if (_navMeshAgent) _navMeshAgent->Stop();
    // The attack point takes the place of a target because SetRotation turns towards enemy. The
    // false passed below keeps this turning from ending in an attack, and a search that finds
    // something replaces the target.
    enemy = mainBuildAttack ? &mainBuildAttack->transform() : nullptr;
    rotateToTargerCoroutine = StartRoutine(RotateToTargerCoroutine(false, 0.0f));
}

// ---- Search and target choice ----

void BotController::CheckEnemy(bool isStayOnBase) {
    checkEnemyCoroutine = StartRoutine(CheckEnemyCoroutine(isStayOnBase));
}

Routine BotController::CheckEnemyCoroutine(bool isStayOnBase) {
    Search();
    // The wait spaces repeated searches out; without it an empty result would start the next
    // search at once. Colliders found may be destroyed meanwhile, which is why ChooseCollider
    // tests its pick.
    co_await Wait(kSearchInterval);
    if (hitCollidersPlayer.empty() && hitColliders.empty()) {
        if (isStayOnBase) {
            CheckEnemy(true);
            co_return;
        }
        // A defender never walks off on an empty search: it keeps its target and checks it.
        if (!isStartDefend) {
            // The unit returns to its own point if no wave is on and it is not revived, or if
            // isDefendBase is set. It makes for the attack point in the remaining cases.
            if ((!IsStartWave() && !isReviveUnit) || isDefendBase)
                MoveToPointBase();
            else
                MoveToBase();
            co_return;
        }
    }
    ChooseTarget();
    StopRoutine(checkEnemyCoroutine);
    CheckDistanceToEnemy();
}

void BotController::Search() {
    PhysicsWorld& physics = scene().System<PhysicsWorld>();
    const glm::vec3 centre = transform().position();
    const auto query = [&](LayerMask mask, std::vector<Ref<Collider>>& into) {
        // overlapResults serves both queries and is overwritten by the second, so the hits are
        // copied into their own list, as references that can still be tested after the wait.
        physics.OverlapSphere(centre, radiusDetect, overlapResults, mask.bits);
        into.clear();
        for (Collider* found : overlapResults)
            into.emplace_back(found);
    };
    query(layerMaskPlayer, hitCollidersPlayer);
    query(layerMaskEnemy, hitColliders);
}

void BotController::ChooseTarget() {
    // Only a defender goes for layerMaskPlayer hits, and it prefers them. A unit that is not
    // defending and found nothing else keeps its earlier target, since ChooseCollider ignores an
    // empty list.
    if (isStartDefend && !hitCollidersPlayer.empty())
        ChooseCollider(hitCollidersPlayer);
    else
        ChooseCollider(hitColliders);
}

// The query's order decides: the last collider returned wins, however far it is.
void BotController::ChooseCollider(const std::vector<Ref<Collider>>& list) {
    if (list.empty() || !list.back()) return;
    enemy = list.back()->gameObject().transform();
}

void BotController::CheckDistanceToEnemy() {
    checkDistanceToEnemy = StartRoutine(CheckDistanceToEnemyCoroutine());
}

Routine BotController::CheckDistanceToEnemyCoroutine() {
    co_await Wait(kSearchInterval);
    if (Transform* chased = enemy.get()) {
        const float distance = math::Distance(transform().position(), chased->position());
        if (distance <= distanceToShot) {
            if (_navMeshAgent) _navMeshAgent->Stop();
            StopRoutine(checkDistanceToEnemy);
            RotateToEnemy();
            co_return;
        }
        // The attack point is only faced, never walked up to from here.
        if (!mainBuildAttack || chased != &mainBuildAttack->transform()) {
            ChangeSettingsAnimator(StateAnim::Run);
            Resume();
            // The destination is sent again after each interval because the target may move; this
            // repeats until it is within distanceToShot.
            SetDestination(chased);
            StopRoutine(checkDistanceToEnemy);
            CheckDistanceToEnemy();
            co_return;
        }
        StopRoutine(checkDistanceToEnemy);
    }
    // Reached when the target is gone, or when it is the attack point and still out of range. If
    // the search started here finds nothing, it decides where to walk next.
    ChangeSettingsAnimator(StateAnim::Idle);
    CheckEnemy(false);
}

// ---- Turning and attacks ----

void BotController::RotateToEnemy() {
    ChangeSettingsAnimator(StateAnim::Idle);
    // The turn begun by StayOnPoint has no end of its own and would go on rotating the unit beside
    // the new one.
    if (rotateToTargerCoroutine) StopRoutine(rotateToTargerCoroutine);
    rotateToTargerCoroutine = StartRoutine(RotateToTargerCoroutine(true, minimumAngleToAttack));
}

Routine BotController::RotateToTargerCoroutine(bool isNeedToAttack, float minimumAngle) {
    angleToTarget = std::numeric_limits<float>::max();
    // The angle must drop strictly below the minimum: with a minimum of 10, readings of 35, 18 and
    // 9 make three passes and then the attack follows.
    while (angleToTarget >= minimumAngle) {
        // A target gone mid-turn ends the turn: the search just started takes over.
        if (!SetRotation()) co_return;
        co_await NextFrame();
    }
    if (!isNeedToAttack) co_return;
    if (_typeAttack == TypeAttack::Melee)
        MeleeAttack();
    else
        Shot();
}

bool BotController::SetRotation() {
    Transform* aimed = enemy.get();
    if (!aimed) {
        CheckEnemy(false);
        return false;
    }
    const glm::vec3 aim = aimed->position() + kAimOffset;
    target = math::LookRotation(aim - transform().position());
    if (placeSpawnProjectile)
        targetX = math::LookRotation(aim - placeSpawnProjectile->transform().position());

    const glm::quat current = transform().rotation();
    // Only the yaw is used, so the unit does not tilt towards a target that is higher or lower.
    const glm::quat desired = math::Euler(0.0f, Yaw(target), 0.0f);
    angleToTarget = YawDifference(math::Euler(0.0f, Yaw(current), 0.0f), desired);
    // This is a share of the remaining turn: speed 5 at 0.02 seconds gives 0.1. Clamping stops a
    // long frame from turning past the target: speed 5 at 0.5 seconds gives 2.5, held to 1.
    const float step = math::Clamp01(speedRotation * scene().time().deltaTime);
    transform().SetRotation(math::Lerp(current, desired, step));

    // A dead target is dropped after this frame's turn. If the turning goes on, the next pass
    // finds enemy empty and starts a search.
    if (const auto* unit = aimed->gameObject().GetComponent<BotController>(); unit && unit->isDie)
        enemy = nullptr;
    return true;
}

void BotController::MeleeAttack() {
    if (!isCanAttack) return;
    isCanAttack = false;
    ChangeSettingsAnimator(StateAnim::Attack);
    // SetRotation may have cleared the target in its last pass. The cooldown below runs even so
    // and brings the unit back to searching.
    if (Transform* struck = enemy.get(); struck && _weaponController)
        _weaponController->Attack(struck->gameObject());
    StartRoutine(DelayAttackCoroutine());
}

void BotController::Shot() {
    if (!isCanAttack) return;
    isCanAttack = false;
    PlaySound();
    ChangeSettingsAnimator(StateAnim::Attack);
    if (projectilePrefab && placeSpawnProjectile) {
        // The error applies to yaw only: a spread.y of 5 shifts the shot by up to 5 degrees to
        // either side. The direction comes from the last SetRotation, so a target lost since then
        // does not stop the shot.
        const float deviation = scene().random().Range(-spread.y, spread.y);
        const glm::quat aim =
            math::Euler(math::EulerAngles(targetX).x, Yaw(target) + deviation, 0.0f);
        scene().Instantiate(*projectilePrefab, placeSpawnProjectile->transform().position(), aim);
    }
    StartRoutine(DelayAttackCoroutine());
}

Routine BotController::DelayAttackCoroutine() {
    co_await Wait(cooldownShot);
    // The search can start before attacking is allowed again, because it waits kSearchInterval
    // before it can lead to an attack, and by then the flag is set.
    CheckEnemy(false);
    isCanAttack = true;
}

void BotController::PlaySound() {
    PlayIfSoundOn(*this, audioSource);
}

void BotController::SoundPlayStepTurret() {
    PlayIfSoundOn(*this, audioSourceStepTurret);
}

void BotController::StopSoundStep() {
    if (audioSourceStepTurret) audioSourceStepTurret->Stop();
}

void BotController::PlayIfSoundOn(const Component& owner, const Ref<AudioSource>& source) {
    if (source && source->isActiveAndEnabled() && SoundManager::SoundOn(owner)) source->Play();
}

// ---- Defence ----

void BotController::DefendMainBuild() {
    if (isStartDefend || isDie) return;
    StopAllRoutines();
    ChangeSettingsAnimator(StateAnim::Run);
    isCanAttack = true;
    Resume();
    StartRoutine(DefendMainBuildCoroutine());
}

Routine BotController::DefendMainBuildCoroutine() {
    isStartDefend = true;
    targetMainBuild = _typeBot == TypeBot::Player ? mainBuildPlayer : mainBuildEnemy;
    if (targetMainBuild) {
        SetDestination(&targetMainBuild->transform());
        // The band is drawn afresh every frame, so defenders spread out rather than queue.
        co_await WaitUntil([this] {
            // The building may be gone before the unit gets there; the wait then ends and the
            // search below begins.
            if (!targetMainBuild) return true;
            const float distance =
                math::Distance(transform().position(), targetMainBuild->transform().position());
            // At distance 40 no draw can end the run, at 30 only draws of 31 and above do, and
            // below 20 each draw does.
            return distance < static_cast<float>(scene().random().Range(kDefendDistanceMin,
                                                                        kDefendDistanceMax + 1));
        });
    }
    CheckEnemy(false);
}

// ---- Damage and death ----

void BotController::ShowHealth() {
    if (healthBar) healthBar->SetValue(static_cast<float>(health));
}

void BotController::GetDamage(int damage) {
    if (isDie) return;
    // Only the enemy's bars show, from their first hit on; the player's army stays uncluttered.
    if (_typeBot == TypeBot::Enemy && healthBar && !healthBar->gameObject().activeSelf())
        healthBar->gameObject().SetActive(true);
    health -= damage;
    ShowHealth();
    if (health <= 0) DieAction(false);
}

void BotController::DieInstantly() {
    if (!isDie) DieAction(true);
}

void BotController::DieAction(bool isDieInstantly) {
    isDie = true;
    health = 0;
    ShowHealth();
    // Must come before the death routine starts, or it would end that one too. isDie is already
    // set, so further hits are ignored while the unit waits for removal.
    StopAllRoutines();
    StartRoutine(DeathCoroutine(isDieInstantly));
}

Routine BotController::DeathCoroutine(bool isDieInstantly) {
    if (isUnits) {
        ChangeSettingsAnimator(StateAnim::Die);
    } else if (particleExplosion) {
        scene().Instantiate(*particleExplosion, transform().position(), math::Identity());
    }
    if (_navMeshAgent) _navMeshAgent->SetEnabled(false);
    SetShown(model, false);
    // The unit's object lives on for kDeathRemovalDelay, so the collider goes first and searches
    // stop finding it.
    if (colliderObject) scene().Destroy(*colliderObject);
    // Told now and not at removal, so the barracks can start training a replacement during the
    // delay.
    if (_barracksController)
        _barracksController->DeathUnit(pointBase.get(), isBackupUnit, isADUnit);
    // An instant death comes from the wave controller, which clears its registries itself.
    if (!isDieInstantly && _waveController) {
        _waveController->RemoveActiveUnit(*this);
        _waveController->RemoveUnit(*this, _typeBot);
        if (_typeBot == TypeBot::Player) _waveController->RemoveActivePlayerUnit(*this);
    }
    co_await Wait(kDeathRemovalDelay);
    scene().Destroy(gameObject());
}

}  // namespace stackfort
