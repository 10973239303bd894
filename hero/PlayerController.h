#pragma once

// The hero's hub: health and armour, coins, the carried count and the army count with their
// counters and saving, the look stages, pickaxe and weapon modes, death and revival, and wearing
// the exoskeleton. Every building, unit and window that concerns the hero talks to this
// component.
//
// It also breaks the resource nodes the hero walks into (at most one a second), carries the
// collected resource as a visible stack on its back, hands it to construction sites one unit
// every 0.1 s, takes the mine's stack every 3 s while it stands in the mine's zone, and decides
// where the guidance marker leads: to the mine's stack once the town hall stands and until the
// first collection, to the exchanger or the hero-upgrade building while their tutorial steps
// run, otherwise to the nearest node while the hero carries less than the site at the
// build-order cursor needs, else to that site.

#include <string>
#include <vector>

#include "hero/StateAnim.h"
#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class Animator;
class BuildController;
class CapsuleCollider;
class OffscreenMarker;
class ResourceController;
class Rigidbody;
class SoundManager;
class SpawnResource;
class UiSlider;
class UiText;
class WaveController;
enum class TypeIcon;
class DynamicJoysctick;
class ExchangerController;
class LevelingPlayerBuildController;
class MineController;
class MovementPlayer;

class PlayerController : public Component {
public:
    static constexpr std::string_view kTypeName = "PlayerController";
    static void Declare(Declaration<PlayerController>& d);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionStay(Collider& other) override;
    void OnCollisionExit(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // A drop piece arriving, or the mine handing over its stack: that many units join the stack.
    void GetResource(int countGetResource);
    // Re-decides the guidance marker's target.
    void ChangeMark();
    void DeleteMark();
    // Standing nodes join the hero's list when they become active.
    void AddResourceNode(ResourceController& node);

    void GetCoins(int countGetMoney);
    // The exchanger has already added the coins; this only shows them and empties the stack.
    void ChangeResource(int countGetMoney);
    void UpdateText();
    void UpdateSaves();

    void IncreaseHealth(int healthUp);
    void RecoveryHealth();
    void GetDamage(int damage);
    void Revive();

    void ChangeProgressionArmor();
    void ChangeProgressionDamage();
    // A copy of `effect` at the hero's feet, at the template's own height.
    void ShowLevelingEffect(const Ref<GameObject>& effect);
    void ChangeHairSkin();
    void EnableWeapons();
    void EnablePickaxe();

    void MergeExosceleton(int exosceletonHP);
    void RemoveExoskeleton();

    void PlayVibration();
    // Bound in the scene: ends the mining swing.
    void ResetAnimator();

    int CurrentBuild() const { return currentBuild; }
    void SetCurrentBuild(int value) { currentBuild = value; }
    int CurrentResource() const { return currentResource; }
    int CurrentMoney() const { return currentMoney; }
    void SetCurrentMoney(int value) { currentMoney = value; }
    int CurrentCountArmy() const { return currentCountArmy; }
    void SetCurrentCountArmy(int value) { currentCountArmy = value; }
    float DamageResistance() const { return damageResistance; }
    void SetDamageResistance(float value) { damageResistance = value; }
    bool IsStartTutorialFinger() const { return isStartTutorialFinger; }
    void SetIsStartTutorialFinger(bool value) { isStartTutorialFinger = value; }
    bool IsUnlockMine() const { return isUnlockMine; }
    void SetIsUnlockMine(bool value) { isUnlockMine = value; }
    bool IsEquipExosceleton() const { return isEquipExosceleton; }
    // The build order: the construction sites the guidance leads through.
    std::vector<Ref<BuildController>>& BuildControllers() { return _buildControllers; }

    int HealthPoints() const { return healthPoints; }
    int MaximumHealth() const { return health; }
    bool IsDie() const { return isDie; }
    int StageProgressionArmour() const { return stageProgressionArmour; }
    int StageProgressionDamage() const { return stageProgressionDamage; }

    // Live nodes, as the nearest-node search and the respawn rule see them.
    const std::vector<Ref<ResourceController>>& Resources() const { return resources; }
    // The carried stack, bottom first.
    const std::vector<Ref<ResourceController>>& ResourceControllers() const {
        return resourceControllers;
    }

    static std::string GainText(int amount);

    // The carried stack's layout in the inventory's space: two columns, 16 rows of 0.19 per
    // layer, each further layer 0.16 further back.
    static constexpr float kStackColumn = 0.16f;
    static constexpr float kStackRow = 0.19f;
    static constexpr float kStackHeight = 3.0f;
    static constexpr float kStackLayer = 0.16f;
    static constexpr float kBreakCooldown = 1.0f;
    static constexpr float kGiveInterval = 0.1f;
    static constexpr float kSearchInterval = 0.5f;
    static constexpr float kMineCollectInterval = 3.0f;
    // Nodes left standing at which the field starts bringing broken ones back.
    static constexpr int kRespawnThreshold = 3;

private:
    void InitializationSaves();
    void Initialization();
    void InitializationHealth();
    void InitializationProgress();
    static void InitializationObjects(const std::vector<Ref<GameObject>>& list, int stage);
    static int NextStage(int stage, size_t stages);

    void ChangeText(const Ref<UiText>& label, int count);
    int ResistedDamage(int damage) const;
    void ShowHealth();
    void ShowHealthBar(bool shown);
    void ShowFloatingText(const Ref<GameObject>& textTemplate, const std::string& text);
    void EnableLevelingEffects();

    // Carried stack.
    void FillShownStack();
    void AddInventoryResource();
    void RemoveInventoryResource();
    void ClearInventory();

    // Nodes and sites.
    void BrokeResource(ResourceController& item);
    int LiveResourceCount() const;
    void GiveResource(BuildController& site);
    Routine GiveResourveCoroutine(Ref<BuildController> site);
    Routine GetResourceMineCoroutine(Ref<MineController> mine);
    void GetResourceMine(MineController& mine);

    // Guidance.
    BuildController* SiteAtCursor() const;
    void StartUpGuidance();
    void StopGuidanceRoutines();
    void ChangeMarkOnBuild(BuildController& site);
    void ChangeMarkOnResourceMine();
    void ChangeMarkOnInteractionBuild(GameObject* target, TypeIcon icon);
    void ChangeMarkOnResource();
    Routine FindNearestResourceCoroutine();
    GameObject* FindNearestResource();

    void Death();
    void ChangeStatePlayer(bool isActive, bool isDead, int healthpoints, StateAnim stateAnim);
    void ChangeObjectExosceleton(bool on);

    Progress progress() const { return Progress::Of(*this); }

    // Scene-configured.
    int health = 100;
    Ref<GameObject> cameraUpLayer;
    std::vector<Ref<GameObject>> hairSkins;
    std::vector<Ref<GameObject>> progressionArmours;
    std::vector<Ref<GameObject>> progressionHelmets;
    std::vector<Ref<GameObject>> progressionhoulderPads;
    std::vector<Ref<GameObject>> progressionDamages;
    Ref<GameObject> inventory;
    std::vector<Ref<ResourceController>> resourcePrefab;
    // The stack shows at most this many items; the counter keeps the full count.
    int maximumStackShown = 200;
    std::vector<Ref<BuildController>> _buildControllers;
    Ref<Animator> _animator;
    Ref<SoundManager> _soundManager;  // found by type
    Ref<GameObject> weapon;
    Ref<GameObject> trajectoryShot;
    Ref<GameObject> pickaxe;
    Ref<GameObject> textPlace;
    Ref<GameObject> moneyPrefabText;
    Ref<GameObject> resourcePrefabText;
    Ref<GameObject> levelingEffect;
    Ref<GameObject> trailPlayer;
    Ref<GameObject> mineResources;
    Ref<ExchangerController> tutorialBuildExchange;
    Ref<LevelingPlayerBuildController> tutorialBuildLeveling;
    Ref<ExchangerController> _exchangerController;
    std::vector<Ref<GameObject>> disableObjects;
    Ref<UiSlider> healthBarSceleton;
    Ref<GameObject> triggerShot;
    Ref<GameObject> triggerAttackExosceleton;
    Ref<UiText> currentResourceText;
    Ref<UiText> currentMoneyText;
    Ref<UiText> currentCountArmyText;
    Ref<UiText> healthText;
    Ref<UiSlider> healthBar;
    Ref<OffscreenMarker> _offscreenMarker;

    // Run-time state.
    int healthPoints = 0;
    int currentResource = 0;
    int currentMoney = 0;
    int currentBuild = 0;
    int currentCountArmy = 0;
    int stageProgressionArmour = 0;
    int stageProgressionDamage = 0;
    float damageResistance = 1.0f;
    bool isStartTutorialFinger = false;
    bool isDie = false;
    bool isExoskeletonDie = false;
    bool isUnlockMine = false;
    bool isEquipExosceleton = false;
    std::vector<Ref<ResourceController>> resourceControllers;
    std::vector<Ref<ResourceController>> resources;
    float currentPositionX = 0.0f;
    float currentPositionY = 0.0f;
    float currentPositionZ = 0.0f;
    float delayBrokeResource = kBreakCooldown;
    bool isDelayBrokeResource = false;
    bool isStartGiveResource = false;
    bool isGetResourceMine = false;
    Ref<GameObject> nearestResource;
    RoutineHandle findNearestResourceCoroutine;
    RoutineHandle getResourceMineCoroutine;
    Ref<WaveController> _waveController;
    Ref<DynamicJoysctick> _joystick;
    Ref<MovementPlayer> _movementPlayer;
    Ref<SpawnResource> _spawnResource;
    Ref<CapsuleCollider> _capsuleCollider;
    Ref<Rigidbody> _rigidbody;
};

}  // namespace stackfort
