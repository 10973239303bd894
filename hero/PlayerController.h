#pragma once

// The hero's hub: health and armour, coins, the carried count and the army count with their
// counters and saving, the look stages, pickaxe and weapon modes, death and revival, and wearing
// the exoskeleton. Every building, unit and window that concerns the hero talks to this
// component.
//
// The carried stack, breaking nodes, handing resource to sites and the mine, the contact
// handlers and the guidance marker belong to this component too and join it with the resource
// items and sites: the stack's entries, its cursor, the live nodes and the guidance's targets.

#include <string>
#include <vector>

#include "hero/StateAnim.h"
#include "platform/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class Animator;
class CapsuleCollider;
class Rigidbody;
class UiSlider;
class UiText;
class WaveController;

class PlayerController : public Component {
public:
    static constexpr std::string_view kTypeName = "PlayerController";
    static void Declare(Declaration<PlayerController>& d);

    void Start() override;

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
    // The build order: the construction sites the guidance leads through, by their objects.
    std::vector<Ref<GameObject>>& BuildControllers() { return _buildControllers; }

    int HealthPoints() const { return healthPoints; }
    int MaximumHealth() const { return health; }
    bool IsDie() const { return isDie; }
    int StageProgressionArmour() const { return stageProgressionArmour; }
    int StageProgressionDamage() const { return stageProgressionDamage; }

    static std::string GainText(int amount);

private:
    void InitializationSaves();
    void Initialization();
    void InitializationHealth();
    void InitializationProgress();
    void InitializationObjects(const std::vector<Ref<GameObject>>& list, int stage,
                               const char* listName);
    static int NextStage(int stage, size_t stages);

    void ChangeText(const Ref<UiText>& label, int count);
    int ResistedDamage(int damage) const;
    void ShowHealth();
    void ShowHealthBar(bool shown);
    void ShowFloatingText(const Ref<GameObject>& textTemplate, const std::string& text);
    void EnableLevelingEffects();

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
    std::vector<Ref<GameObject>> resourcePrefab;
    std::vector<Ref<GameObject>> _buildControllers;
    Ref<Animator> _animator;
    Ref<GameObject> weapon;
    Ref<GameObject> trajectoryShot;
    Ref<GameObject> pickaxe;
    Ref<GameObject> textPlace;
    Ref<GameObject> moneyPrefabText;
    Ref<GameObject> resourcePrefabText;
    Ref<GameObject> levelingEffect;
    Ref<GameObject> trailPlayer;
    Ref<GameObject> mineResources;
    std::vector<Ref<GameObject>> disableObjects;
    Ref<UiSlider> healthBarSceleton;
    Ref<GameObject> triggerShot;
    Ref<GameObject> triggerAttackExosceleton;
    Ref<UiText> currentResourceText;
    Ref<UiText> currentMoneyText;
    Ref<UiText> currentCountArmyText;
    Ref<UiText> healthText;
    Ref<UiSlider> healthBar;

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
    Ref<WaveController> _waveController;
    Ref<CapsuleCollider> _capsuleCollider;
    Ref<Rigidbody> _rigidbody;
};

}  // namespace stackfort
