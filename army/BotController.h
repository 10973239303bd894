#pragma once

// A soldier or vehicle of either side. It walks to its standing point, searches around itself
// every half second, chases and turns towards what it finds and attacks it (a melee blow through
// its weapon or a projectile from its muzzle), charges its attack point when a wave starts and
// runs back to its main building when that is hit. The wave controller's registries hold it
// while it lives; its barracks gets its point back when it dies.
//
// Sections of BotController.cpp: declaration; set-up; movement and arrival; search and target
// choice; turning and attacks; defence; damage and death.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "army/TypeBarracks.h"
#include "army/TypeBot.h"
#include "hero/StateAnim.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"

namespace stackfort {

class Animator;
class AudioSource;
class BarracksController;
class Collider;
class NavMeshAgent;
class UiSlider;
class WaveController;
class WeaponController;

enum class TypeAttack { Distnat = 0, Melee = 1 };
constexpr std::array<const char*, 2> EnumNames(TypeAttack) {
    return {"Distnat", "Melee"};
}

class BotController : public Component {
public:
    static constexpr std::string_view kTypeName = "BotController";
    static void Declare(Declaration<BotController>& d);

    void Start() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Spawners call these three, in this order, right after copying the unit's template.
    void SetParametrs(BarracksController* barracks, GameObject* mainBuildPlayer,
                      GameObject* mainBuildEnemy, GameObject* pointAttack,
                      WaveController* waveController);
    // Reinforcements hand their own controller over here once they exist.
    void SetIndividualParametrs(TypeBarracks typeBarracks, bool isBackupUnit, bool isADUnit,
                                bool isReviveUnit);
    void SetPointBase(Transform& target);

    // Calls of the wave cycle.
    void MoveToBase();
    void TeleportOnPointBase();
    void DefendMainBuild();
    void DieInstantly();

    void GetDamage(int damage);

    // Animation events.
    void PlaySound();
    void SoundPlayStepTurret();
    void StopSoundStep();

    // Kind-specific hover heights of the navigation agent.
    static constexpr float kFlyingHeightMin = 9.9f;
    static constexpr float kFlyingHeightMax = 13.1f;
    static constexpr float kHummerHeight = 4.5f;
    static constexpr float kSearchInterval = 0.5f;
    static constexpr float kDeathRemovalDelay = 5.0f;

    TypeBot Side() const { return _typeBot; }
    TypeAttack Attack() const { return _typeAttack; }
    TypeBarracks Kind() const { return typeBarracks; }
    GameObject* DamageTextPlace() const { return damageTextPlace.get(); }
    int Health() const { return health; }
    bool IsDie() const { return isDie; }
    bool IsCanAttack() const { return isCanAttack; }
    bool IsDefendBase() const { return isDefendBase; }
    void SetIsDefendBase(bool value) { isDefendBase = value; }
    bool IsStayOnPoint() const { return isStayOnPoint; }
    bool IsStartDefend() const { return isStartDefend; }
    bool IsADUnit() const { return isADUnit; }
    bool IsBackupUnit() const { return isBackupUnit; }
    Transform* Enemy() const { return enemy.get(); }
    Transform* PointBase() const { return pointBase.get(); }
    GameObject* AttackPoint() const { return mainBuildAttack.get(); }
    BarracksController* Barracks() const;
    NavMeshAgent* Agent() const;
    float AngleToTarget() const { return angleToTarget; }

protected:
    void ChangeSettingsAnimator(StateAnim state);

private:
    static void CheckWeapons(const BotController& self, ValidationReport& report);

    void Initialization();
    void SetFlightHeight();
    bool IsStartWave() const;
    void SetDestination(const Transform* destination);
    void Resume();
    void MoveToPointBase();
    void AddActiveUnit();
    void StayOnPoint();
    void CheckEnemy(bool isStayOnBase);
    Routine CheckEnemyCoroutine(bool isStayOnBase);
    void ChooseTarget();
    void Search();
    void ChooseCollider(const std::vector<Ref<Collider>>& list);
    void CheckDistanceToEnemy();
    Routine CheckDistanceToEnemyCoroutine();
    void RotateToEnemy();
    Routine RotateToTargerCoroutine(bool isNeedToAttack, float minimumAngle);
    // False when there is no target any more: a new search has been started.
    bool SetRotation();
    void MeleeAttack();
    void Shot();
    Routine DelayAttackCoroutine();
    Routine DefendMainBuildCoroutine();
    void DieAction(bool isDieInstantly);
    Routine DeathCoroutine(bool isDieInstantly);
    void ShowHealth();
    static void PlayIfSoundOn(const Component& owner, const Ref<AudioSource>& source);

    // Scene-configured.
    TypeBot _typeBot = TypeBot::Enemy;
    TypeAttack _typeAttack = TypeAttack::Distnat;
    int health = 100;
    float radiusDetect = 10.0f;
    LayerMask layerMaskPoint;
    LayerMask layerMaskEnemy;
    LayerMask layerMaskPlayer;
    Ref<NavMeshAgent> _navMeshAgent;
    glm::vec3 spread{0.0f};
    float minimumAngleToAttack = 5.0f;
    float speedRotation = 5.0f;
    float cooldownShot = 1.0f;
    float distanceToShot = 5.0f;
    Ref<GameObject> placeSpawnProjectile;
    Ref<GameObject> projectilePrefab;
    Ref<WeaponController> _weaponController;
    bool isUseAnimator = false;
    Ref<Animator> _animator;
    Ref<GameObject> damageTextPlace;
    Ref<UiSlider> healthBar;
    bool isUnits = true;
    Ref<GameObject> particleExplosion;
    Ref<GameObject> model;
    Ref<Collider> colliderObject;
    Ref<AudioSource> audioSource;
    Ref<AudioSource> audioSourceStepTurret;

    // Given by the spawner.
    Ref<BarracksController> _barracksController;
    Ref<WaveController> _waveController;
    Ref<GameObject> mainBuildPlayer;
    Ref<GameObject> mainBuildEnemy;
    Ref<GameObject> mainBuildAttack;
    TypeBarracks typeBarracks = TypeBarracks::MeleeSoldier;
    Ref<Transform> pointBase;

    // Run-time state.
    Ref<GameObject> targetMainBuild;
    Ref<Transform> enemy;
    glm::quat target{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat targetX{1.0f, 0.0f, 0.0f, 0.0f};
    float angleToTarget = 0.0f;
    // Reused by every search, so a search allocates nothing once the unit has settled. The
    // results are weak: a collider destroyed during the wait reads as gone.
    std::vector<Ref<Collider>> hitColliders;
    std::vector<Ref<Collider>> hitCollidersPlayer;
    std::vector<Collider*> overlapResults;
    RoutineHandle checkEnemyCoroutine;
    RoutineHandle checkDistanceToEnemy;
    RoutineHandle rotateToTargerCoroutine;
    bool isAddActiveUnit = false;
    bool isDefendBase = false;
    bool isStayOnPoint = false;
    bool isCanAttack = true;
    bool isDie = false;
    bool isBackupUnit = false;
    bool isADUnit = false;
    bool isReviveUnit = false;
    bool isStartDefend = false;
};

}  // namespace stackfort
