#include "hero/PlayerController.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/CapsuleCollider.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Rigidbody.h"
#include "platform/Scene.h"
#include "platform/UiSlider.h"
#include "platform/UiText.h"
#include "progress/SavedRecord.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

bool IsShown(const Ref<GameObject>& object) {
    return object && object->activeSelf();
}

void SetSliderShown(const Ref<UiSlider>& slider, bool shown) {
    if (slider) slider->gameObject().SetActive(shown);
}

}  // namespace

void PlayerController::Declare(Declaration<PlayerController>& d) {
    d.Field("health", &PlayerController::health)
        .Field("cameraUpLayer", &PlayerController::cameraUpLayer)
        .Field("hairSkins", &PlayerController::hairSkins)
        .Field("progressionArmours", &PlayerController::progressionArmours)
        .Field("progressionHelmets", &PlayerController::progressionHelmets)
        .Field("progressionhoulderPads", &PlayerController::progressionhoulderPads)
        .Field("progressionDamages", &PlayerController::progressionDamages)
        .Field("inventory", &PlayerController::inventory)
        .Field("resourcePrefab", &PlayerController::resourcePrefab)
        .Field("_buildControllers", &PlayerController::_buildControllers)
        .Field("_animator", &PlayerController::_animator)
        .Field("weapon", &PlayerController::weapon)
        .Field("trajectoryShot", &PlayerController::trajectoryShot)
        .Field("pickaxe", &PlayerController::pickaxe)
        .Field("textPlace", &PlayerController::textPlace)
        .Field("moneyPrefabText", &PlayerController::moneyPrefabText)
        .Field("resourcePrefabText", &PlayerController::resourcePrefabText)
        .Field("levelingEffect", &PlayerController::levelingEffect)
        .Field("trailPlayer", &PlayerController::trailPlayer)
        .Field("mineResources", &PlayerController::mineResources)
        .Field("disableObjects", &PlayerController::disableObjects)
        .Field("healthBarSceleton", &PlayerController::healthBarSceleton)
        .Field("triggerShot", &PlayerController::triggerShot)
        .Field("triggerAttackExosceleton", &PlayerController::triggerAttackExosceleton)
        .Field("currentResourceText", &PlayerController::currentResourceText)
        .Field("currentMoneyText", &PlayerController::currentMoneyText)
        .Field("currentCountArmyText", &PlayerController::currentCountArmyText)
        .Field("healthText", &PlayerController::healthText)
        .Field("healthBar", &PlayerController::healthBar)
        .Operation("GetCoins", &PlayerController::GetCoins)
        .Operation("ChangeResource", &PlayerController::ChangeResource)
        .Operation("UpdateText", &PlayerController::UpdateText)
        .Operation("UpdateSaves", &PlayerController::UpdateSaves)
        .Operation("IncreaseHealth", &PlayerController::IncreaseHealth)
        .Operation("RecoveryHealth", &PlayerController::RecoveryHealth)
        .Operation("GetDamage", &PlayerController::GetDamage)
        .Operation("Revive", &PlayerController::Revive)
        .Operation("ChangeProgressionArmor", &PlayerController::ChangeProgressionArmor)
        .Operation("ChangeProgressionDamage", &PlayerController::ChangeProgressionDamage)
        .Operation("ChangeHairSkin", &PlayerController::ChangeHairSkin)
        .Operation("EnableWeapons", &PlayerController::EnableWeapons)
        .Operation("EnablePickaxe", &PlayerController::EnablePickaxe)
        .Operation("MergeExosceleton", &PlayerController::MergeExosceleton)
        .Operation("RemoveExoskeleton", &PlayerController::RemoveExoskeleton)
        .Operation("ResetAnimator", &PlayerController::ResetAnimator);
}

std::string PlayerController::GainText(int amount) {
    return fmt::format("+{0} <sprite=0>", amount);
}

// ---- Start-up ----

void PlayerController::Start() {
    InitializationSaves();
    Initialization();
}

void PlayerController::InitializationSaves() {
    SavedRecord(progress()).Field(keys::Health, health).LoadOrCreate();
    SavedRecord(progress()).Field(keys::DamageResistance, damageResistance).LoadOrCreate();
    SavedRecord(progress()).Field(keys::CurrentBuild, currentBuild).LoadOrCreate();
    currentMoney = progress().Get(keys::Money);
    currentResource = progress().Get(keys::Resources);
    stageProgressionArmour = progress().Get(keys::StageProgressionArmour);
    stageProgressionDamage = progress().Get(keys::StageProgressionDamage);
}

void PlayerController::Initialization() {
    // The resource field, the movement and the joystick are found here once they exist.
    _waveController = scene().FindObjectOfType<WaveController>();
    _capsuleCollider = GetComponent<CapsuleCollider>();
    _rigidbody = GetComponent<Rigidbody>();
    isDie = false;
    EnablePickaxe();
    UpdateText();
    // The carried stack is rebuilt here with currentResource items, and the start-up guidance
    // decides its first target, once resource items and sites exist.
    InitializationHealth();
    InitializationProgress();
    ChangeHairSkin();
}

// ---- Counters and saving ----

void PlayerController::ChangeText(const Ref<UiText>& label, int count) {
    UpdateSaves();
    if (label) label->SetText(fmt::format("{0}", count));
}

void PlayerController::UpdateText() {
    ChangeText(currentResourceText, currentResource);
    ChangeText(currentMoneyText, currentMoney);
    ChangeText(currentCountArmyText, currentCountArmy);
    UpdateSaves();
}

void PlayerController::UpdateSaves() {
    progress().Set(keys::Money, currentMoney);
    progress().Set(keys::Resources, currentResource);
}

void PlayerController::ShowFloatingText(const Ref<GameObject>& textTemplate,
                                        const std::string& text) {
    if (!textTemplate || !textPlace) return;
    const Transform& place = textPlace->transform();
    GameObject& copy = scene().Instantiate(*textTemplate, place.position(),
                                           math::Euler(place.eulerAngles().x, 0.0f, 0.0f));
    // The floating text animates and removes itself; it is told its text here.
    if (auto* label = copy.GetComponentInChildren<UiText>(true)) label->SetText(text);
}

void PlayerController::GetCoins(int countGetMoney) {
    currentMoney += countGetMoney;
    ShowFloatingText(moneyPrefabText, GainText(countGetMoney));
    UpdateText();
}

void PlayerController::ChangeResource(int countGetMoney) {
    ShowFloatingText(moneyPrefabText, GainText(countGetMoney));
    // The carried stack's items are destroyed top first here, and its cursor goes back to the
    // start, once the stack exists.
    currentResource = 0;
    ChangeText(currentResourceText, 0);
    ChangeText(currentMoneyText, currentMoney);
}

// ---- Health ----

void PlayerController::InitializationHealth() {
    healthPoints = health;
    if (healthText) healthText->SetText(fmt::format("{0}", healthPoints));
    if (healthBar) {
        healthBar->SetMaxValue(static_cast<float>(healthPoints));
        healthBar->SetValue(static_cast<float>(healthPoints));
    }
}

void PlayerController::ShowHealth() {
    if (healthText) healthText->SetText(fmt::format("{0}", healthPoints));
    // Below zero after an overkill the bar rests at its minimum.
    if (healthBar) healthBar->SetValue(static_cast<float>(healthPoints));
}

void PlayerController::ShowHealthBar(bool shown) {
    SetSliderShown(healthBar, shown);
}

void PlayerController::IncreaseHealth(int healthUp) {
    health += healthUp;
    UpdateSaves();
    InitializationHealth();
    progress().Set(keys::Health, health);
}

void PlayerController::RecoveryHealth() {
    healthPoints = health;
    ShowHealth();
}

int PlayerController::ResistedDamage(int damage) const {
    // Armour below or at 0 (a value saved with the wrong type reads 0) would divide by zero:
    // it counts as no armour.
    const float resistance = damageResistance > 0.0f ? damageResistance : 1.0f;
    const float resisted = static_cast<float>(damage) / resistance;
    return static_cast<int>(std::clamp(resisted, -1e9f, 1e9f));
}

void PlayerController::GetDamage(int damage) {
    if (healthBar && !healthBar->gameObject().activeSelf() && !isEquipExosceleton && !isDie)
        ShowHealthBar(true);
    if (isEquipExosceleton) {
        // The exoskeleton takes the whole blow: armour does not apply.
        if (healthBarSceleton)
            healthBarSceleton->SetValue(healthBarSceleton->value() - static_cast<float>(damage));
    } else {
        healthPoints -= ResistedDamage(damage);
        ShowHealth();
    }
    if (healthPoints <= 0 && !isDie) Death();
    // Only a worn exoskeleton can run out: a bar left at 0 from the last ride must not take the
    // hero out of an exoskeleton it is not wearing.
    if (isEquipExosceleton && !isExoskeletonDie && healthBarSceleton &&
        healthBarSceleton->value() <= 0.0f) {
        // The exoskeleton controller's DeathExoskeleton takes the hero out once it exists.
        RemoveExoskeleton();
    }
}

// ---- Death and revival ----

void PlayerController::Death() {
    isDie = true;
    SetShown(cameraUpLayer, false);
    ChangeStatePlayer(false, true, 0, StateAnim::Die);
}

void PlayerController::Revive() {
    isDie = false;
    SetShown(cameraUpLayer, true);
    ChangeStatePlayer(true, false, progress().Get(keys::Health), StateAnim::Idle);
}

void PlayerController::ChangeStatePlayer(bool isActive, bool isDead, int healthpoints,
                                         StateAnim stateAnim) {
    // The joystick's value is cleared and the movement is switched here once they exist.
    healthPoints = healthpoints;
    ShowHealth();
    ShowHealthBar(isActive);
    if (_animator) {
        _animator->SetInteger("StateUp", static_cast<int>(stateAnim));
        _animator->SetInteger("StateDown", static_cast<int>(stateAnim));
    }
    for (const Ref<GameObject>& object : disableObjects)
        SetShown(object, isActive);
    // A dead hero is neither pushed nor touched.
    if (_rigidbody) _rigidbody->SetKinematic(!isActive);
    if (_capsuleCollider) _capsuleCollider->SetEnabled(isActive);
    if (isDead) {
        if (_waveController) _waveController->Lose();
        return;
    }
    // The stack stays hidden until the next pickaxe mode; the auto-fire's IsCanShot is set here
    // once it exists.
    SetShown(inventory, false);
}

// ---- Modes and looks ----

void PlayerController::EnableWeapons() {
    if (IsShown(weapon) || isEquipExosceleton) return;
    ShowHealthBar(true);
    SetShown(trajectoryShot, true);
    SetShown(weapon, true);
    SetShown(inventory, false);
    SetShown(pickaxe, false);
}

void PlayerController::EnablePickaxe() {
    if (IsShown(pickaxe) || isEquipExosceleton) return;
    ShowHealthBar(false);
    SetShown(trajectoryShot, false);
    SetShown(weapon, false);
    SetShown(inventory, true);
    SetShown(pickaxe, true);
}

void PlayerController::InitializationObjects(const std::vector<Ref<GameObject>>& list, int stage,
                                             const char* listName) {
    for (const Ref<GameObject>& object : list)
        SetShown(object, false);
    if (stage >= 0 && stage < static_cast<int>(list.size())) {
        SetShown(list[stage], true);
    } else if (!list.empty()) {
        std::fprintf(stderr,
                     "stackfort: %s: %s has %zu looks, none for stage %d; check the scene\n",
                     gameObject().name().c_str(), listName, list.size(), stage);
    }
}

void PlayerController::InitializationProgress() {
    InitializationObjects(progressionHelmets, stageProgressionArmour, "progressionHelmets");
    InitializationObjects(progressionArmours, stageProgressionArmour, "progressionArmours");
    InitializationObjects(progressionhoulderPads, stageProgressionArmour, "progressionhoulderPads");
    InitializationObjects(progressionDamages, stageProgressionDamage, "progressionDamages");
}

void PlayerController::ChangeHairSkin() {
    if (stageProgressionArmour <= 0) return;
    for (const Ref<GameObject>& hair : hairSkins)
        SetShown(hair, false);
}

int PlayerController::NextStage(int stage, size_t stages) {
    const int last = std::max(static_cast<int>(stages) - 1, 0);
    return stage < last ? stage + 1 : last;
}

void PlayerController::ChangeProgressionArmor() {
    stageProgressionArmour = NextStage(stageProgressionArmour, progressionArmours.size());
    InitializationProgress();
    ChangeHairSkin();
    UpdateSaves();
    EnableLevelingEffects();
    progress().Set(keys::StageProgressionArmour, stageProgressionArmour);
}

void PlayerController::ChangeProgressionDamage() {
    stageProgressionDamage = NextStage(stageProgressionDamage, progressionDamages.size());
    InitializationProgress();
    UpdateSaves();
    EnableLevelingEffects();
    progress().Set(keys::StageProgressionDamage, stageProgressionDamage);
}

void PlayerController::EnableLevelingEffects() {
    if (!levelingEffect) return;
    const Transform& effect = levelingEffect->transform();
    const glm::vec3 hero = transform().position();
    scene().Instantiate(*levelingEffect, {hero.x, effect.position().y, hero.z}, effect.rotation());
}

// ---- Exoskeleton ----

void PlayerController::MergeExosceleton(int exosceletonHP) {
    isEquipExosceleton = true;
    isExoskeletonDie = false;
    if (healthBarSceleton) {
        healthBarSceleton->SetMaxValue(static_cast<float>(exosceletonHP));
        healthBarSceleton->SetValue(static_cast<float>(exosceletonHP));
    }
    SetShown(weapon, false);
    SetShown(pickaxe, false);
    SetShown(inventory, false);
    ChangeObjectExosceleton(true);
}

void PlayerController::RemoveExoskeleton() {
    isExoskeletonDie = true;
    isEquipExosceleton = false;
    SetShown(pickaxe, true);
    SetShown(inventory, true);
    ChangeObjectExosceleton(false);
}

void PlayerController::ChangeObjectExosceleton(bool on) {
    SetShown(trajectoryShot, !on);
    SetShown(trailPlayer, !on);
    ShowHealthBar(!on);
    SetShown(triggerShot, !on);
    // The mech's own animator runs while it is worn.
    if (_animator) _animator->SetEnabled(!on);
    SetSliderShown(healthBarSceleton, on);
    SetShown(triggerAttackExosceleton, on);
}

void PlayerController::ResetAnimator() {
    if (_animator) _animator->SetInteger("StateUp", static_cast<int>(StateAnim::Idle));
}

void PlayerController::PlayVibration() {
    if (progress().Get(keys::VibrationEnable) != 1) return;
    // One light-impact pulse of the haptics service goes here once it exists.
}

}  // namespace stackfort
