// Sections: start-up; counters and saving; health; death and revival; modes and looks;
// exoskeleton; carried stack; nodes and sites; guidance.

#include "hero/PlayerController.h"

#include <algorithm>
#include <climits>
#include <limits>

#include <fmt/format.h>
#include <glm/glm.hpp>

#include "base/BuildController.h"
#include "base/ExchangerController.h"
#include "base/LevelingPlayerBuildController.h"
#include "base/MineController.h"
#include "base/ResourceController.h"
#include "base/SpawnResource.h"
#include "hero/DynamicJoysctick.h"
#include "hero/MovementPlayer.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "ui/OffscreenMarker.h"
#include "ui/SoundManager.h"
#include "ui/TextController.h"
#include "ui/VibrationController.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Tests the object's own active flag, so one under a hidden parent still counts as shown.
// EnableWeapons and EnablePickaxe use this to tell which mode the hero is in; a missing object
// counts as hidden.
bool IsShown(const Ref<GameObject>& object) {
    return object && object->activeSelf();
}

void SetSliderShown(const Ref<UiSlider>& slider, bool shown) {
    if (slider) slider->gameObject().SetActive(shown);
}

}  // namespace

void PlayerController::Declare(Declaration<PlayerController>& d) {
    d.Field("health", &PlayerController::health)
        .Min(1)
        .Field("cameraUpLayer", &PlayerController::cameraUpLayer)
        .Field("hairSkins", &PlayerController::hairSkins)
        .Field("progressionArmours", &PlayerController::progressionArmours)
        .Required()
        .Field("progressionHelmets", &PlayerController::progressionHelmets)
        .Required()
        .Field("progressionhoulderPads", &PlayerController::progressionhoulderPads)
        .Required()
        .Field("progressionDamages", &PlayerController::progressionDamages)
        .Required()
        .Field("inventory", &PlayerController::inventory)
        .Required("the carried stack is shown on it")
        .Field("resourcePrefab", &PlayerController::resourcePrefab)
        .MinSize(1)
        .Required()
        .Field("maximumStackShown", &PlayerController::maximumStackShown)
        .Min(1)
        .Field("_buildControllers", &PlayerController::_buildControllers)
        .Required()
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
        .Field("tutorialBuildExchange", &PlayerController::tutorialBuildExchange)
        .Field("tutorialBuildLeveling", &PlayerController::tutorialBuildLeveling)
        .Field("_exchangerController", &PlayerController::_exchangerController)
        .Field("disableObjects", &PlayerController::disableObjects)
        .Field("healthBarSceleton", &PlayerController::healthBarSceleton)
        .Field("triggerShot", &PlayerController::triggerShot)
        .Field("triggerAttackExosceleton", &PlayerController::triggerAttackExosceleton)
        .Field("currentResourceText", &PlayerController::currentResourceText)
        .Field("currentMoneyText", &PlayerController::currentMoneyText)
        .Field("currentCountArmyText", &PlayerController::currentCountArmyText)
        .Field("healthText", &PlayerController::healthText)
        .Field("healthBar", &PlayerController::healthBar)
        .Field("_offscreenMarker", &PlayerController::_offscreenMarker)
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
        .Operation("ResetAnimator", &PlayerController::ResetAnimator)
        .Operation("GetResource", &PlayerController::GetResource)
        .Operation("ChangeMark", &PlayerController::ChangeMark)
        .Operation("DeleteMark", &PlayerController::DeleteMark)
        .Validate([](const PlayerController& hero, ValidationReport& report) {
            // Helmets and shoulder pads change with the armour: one look per armour stage, or
            // none at all.
            const size_t stages = hero.progressionArmours.size();
            // InitializationProgress indexes the armour, helmet and shoulder lists with the same
            // stage, so a shorter list would show nothing at the late stages. With 4 armours, 3
            // helmets are reported, while 0 or 4 pass.
            const auto check = [&](const char* name, const std::vector<Ref<GameObject>>& looks) {
                if (looks.empty() || looks.size() == stages) return;
                report.FieldError(name, fmt::format("must list one look per armour stage ({}, as "
                                                    "progressionArmours does) or none, not {}",
                                                    stages, looks.size()));
            };
            check("progressionHelmets", hero.progressionHelmets);
            check("progressionhoulderPads", hero.progressionhoulderPads);
        });
}

std::string PlayerController::GainText(int amount) {
    return fmt::format("+{0} <sprite=0>", amount);
}

// ---- Start-up ----

// The progress is loaded on waking, before any site's first frame: a site completing at load
// moves the saved build-order cursor and saves the hero's money and carried count.
void PlayerController::Awake() {
    InitializationSaves();
}

void PlayerController::Start() {
    Initialization();
}

// Loads fields only; components are looked up later, in Start. health is the maximum, and the
// current healthPoints are filled from it in InitializationHealth. The two stages are taken as
// saved, because InitializationObjects and NextStage both cope with a number outside their lists.
void PlayerController::InitializationSaves() {
    SavedRecord(progress()).Field(keys::Health, health).LoadOrCreate();
    SavedRecord(progress()).Field(keys::DamageResistance, damageResistance).LoadOrCreate();
    SavedRecord(progress()).Field(keys::CurrentBuild, currentBuild).LoadOrCreate();
    // A save edited by hand may hold any number; a count is never negative.
    currentMoney = std::max(progress().Get(keys::Money), 0);
    currentResource = std::max(progress().Get(keys::Resources), 0);
    stageProgressionArmour = progress().Get(keys::StageProgressionArmour);
    stageProgressionDamage = progress().Get(keys::StageProgressionDamage);
}

void PlayerController::Initialization() {
    _waveController = scene().FindObjectOfType<WaveController>();
    _joystick = scene().FindObjectOfType<DynamicJoysctick>();
    _movementPlayer = GetComponent<MovementPlayer>();
    _spawnResource = scene().FindObjectOfType<SpawnResource>();
    _soundManager = scene().FindObjectOfType<SoundManager>();
    _capsuleCollider = GetComponent<CapsuleCollider>();
    _rigidbody = GetComponent<Rigidbody>();
    isDie = false;
    EnablePickaxe();
    // Also writes the counts back to the progress, so a negative saved number is replaced by the 0
    // that InitializationSaves made of it.
    UpdateText();
    FillShownStack();
    InitializationHealth();
    InitializationProgress();
    ChangeHairSkin();
    StartUpGuidance();
}

// ---- Counters and saving ----

void PlayerController::ChangeText(const Ref<UiText>& label, int count) {
    // The save comes before the label is tested, so a hero without that label still saves. Code
    // that needs the previously saved count, as the guidance call in GetResource does, has to run
    // before this method.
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
    // Keeps just the tilt of textPlace and drops its yaw and roll: angles of (40, 90, 0) become
    // (40, 0, 0), so the text does not turn with the hero.
    GameObject& copy = scene().Instantiate(*textTemplate, place.position(),
                                           math::Euler(place.eulerAngles().x, 0.0f, 0.0f));
    if (auto* floating = copy.GetComponent<TextController>()) floating->ChangeText(text);
}

void PlayerController::GetCoins(int countGetMoney) {
    currentMoney += countGetMoney;
    ShowFloatingText(moneyPrefabText, GainText(countGetMoney));
    UpdateText();
}

void PlayerController::ChangeResource(int countGetMoney) {
    ShowFloatingText(moneyPrefabText, GainText(countGetMoney));
    // Removes the shown items and resets the stack cursor but leaves currentResource alone. The
    // count must be zeroed as well, or the next FillShownStack would build the stack up again.
    ClearInventory();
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

// Raising the maximum also heals fully, because InitializationHealth refills healthPoints from it:
// at 40 of 100, an increase of 20 gives 120 of 120.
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

// Divides the blow by the resistance and drops the fraction: 30 against 1.5 costs 20 points, 25
// against 2 costs 12, and 1 against 2 costs nothing.
int PlayerController::ResistedDamage(int damage) const {
    // Armour below or at 0 (a value saved with the wrong type reads 0) would divide by zero:
    // it counts as no armour.
    const float resistance = damageResistance > 0.0f ? damageResistance : 1.0f;
    const float resisted = static_cast<float>(damage) / resistance;
    // Converting a float outside the range of int is undefined, and a tiny resistance can make the
    // quotient that large. The limits fit in an int, so the cast stays defined.
    return static_cast<int>(std::clamp(resisted, -1e9f, 1e9f));
}

void PlayerController::GetDamage(int damage) {
    // Pickaxe mode hides the bar, so the first blow taken in it brings the bar back. A dead hero
    // or one in an exoskeleton keeps it hidden.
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
    // healthPoints stay at or below 0 while the hero is dead, so without the isDie test each
    // further blow would run Death again and report another loss to the wave controller.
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
    // Set before the state change, which ends by calling Lose: a blow that arrives from there on
    // already finds the hero dead.
    isDie = true;
    SetShown(cameraUpLayer, false);
    ChangeStatePlayer(false, true, 0, StateAnim::Die);
}

void PlayerController::Revive() {
    isDie = false;
    SetShown(cameraUpLayer, true);
    // Full health is read from the saved maximum, which IncreaseHealth stores together with
    // health.
    ChangeStatePlayer(true, false, progress().Get(keys::Health), StateAnim::Idle);
}

// The shared switch behind Death and Revive. isActive turns the movement, health bar, collider and
// disableObjects on or off together, and the body is kinematic exactly when they are off. A new
// part that must go quiet on death belongs here, so that revival restores it too.
void PlayerController::ChangeStatePlayer(bool isActive, bool isDead, int healthpoints,
                                         StateAnim stateAnim) {
    // No stale input may move the hero once it stands again.
    if (_joystick) _joystick->ClearValue();
    // Goes before the animator is set: a movement component still running would write its walking
    // or idle states over the pose chosen below.
    if (_movementPlayer) _movementPlayer->SetEnabled(isActive);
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
    // Lose is called last, once the hero's own state is settled. The code after this block
    // therefore runs for a revival alone.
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
    // The weapon's visibility marks the mode, so repeating the call changes nothing. A worn
    // exoskeleton refuses both modes, since MergeExosceleton has put away the things they would
    // show.
    if (IsShown(weapon) || isEquipExosceleton) return;
    ShowHealthBar(true);
    SetShown(trajectoryShot, true);
    SetShown(weapon, true);
    SetShown(inventory, false);
    SetShown(pickaxe, false);
}

void PlayerController::EnablePickaxe() {
    // Mining, hand-overs and mine collection call this over and over. Leaving early when the
    // pickaxe is out also keeps a health bar that GetDamage has brought up from being hidden by
    // the next swing.
    if (IsShown(pickaxe) || isEquipExosceleton) return;
    ShowHealthBar(false);
    SetShown(trajectoryShot, false);
    SetShown(weapon, false);
    SetShown(inventory, true);
    SetShown(pickaxe, true);
}

// Hides the whole list before showing one entry, so the result does not depend on what was visible
// before. Stage 1 of 3 leaves just the second object shown; a stage outside the list, or an empty
// list, leaves none.
void PlayerController::InitializationObjects(const std::vector<Ref<GameObject>>& list, int stage) {
    for (const Ref<GameObject>& object : list)
        SetShown(object, false);
    if (stage >= 0 && stage < static_cast<int>(list.size())) SetShown(list[stage], true);
}

void PlayerController::InitializationProgress() {
    InitializationObjects(progressionHelmets, stageProgressionArmour);
    InitializationObjects(progressionArmours, stageProgressionArmour);
    InitializationObjects(progressionhoulderPads, stageProgressionArmour);
    InitializationObjects(progressionDamages, stageProgressionDamage);
}

void PlayerController::ChangeHairSkin() {
    // At stage 0 the hair stays as the scene has it; from stage 1 on the listed hair is hidden.
    if (stageProgressionArmour <= 0) return;
    for (const Ref<GameObject>& hair : hairSkins)
        SetShown(hair, false);
}

int PlayerController::NextStage(int stage, size_t stages) {
    // The size is cast before the subtraction because an unsigned 0 - 1 would wrap. With 3 looks
    // the stage goes 0, 1, 2 and then stays at 2, a saved 7 comes back to 2, and an empty list
    // gives 0.
    const int last = std::max(static_cast<int>(stages) - 1, 0);
    return stage < last ? stage + 1 : last;
}

void PlayerController::ChangeProgressionArmor() {
    stageProgressionArmour = NextStage(stageProgressionArmour, progressionArmours.size());
    InitializationProgress();
    ChangeHairSkin();
    UpdateSaves();
    EnableLevelingEffects();
    // UpdateSaves covers just the money and the carried count, so the stage needs its own write,
    // or the new armour would be gone after the next load.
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
    ShowLevelingEffect(levelingEffect);
}

void PlayerController::ShowLevelingEffect(const Ref<GameObject>& effect) {
    if (!effect) return;
    const Transform& place = effect->transform();
    const glm::vec3 hero = transform().position();
    // Takes the hero's place on the ground but the template's own height and rotation: a hero at
    // (4, 0, 7) and a template at height 0.2 put the effect at (4, 0.2, 7).
    scene().Instantiate(*effect, {hero.x, place.position().y, hero.z}, place.rotation());
}

// ---- Exoskeleton ----

void PlayerController::MergeExosceleton(int exosceletonHP) {
    // From here on GetDamage sends blows to the exoskeleton's bar, and the weapon and pickaxe
    // modes are refused.
    isEquipExosceleton = true;
    isExoskeletonDie = false;
    if (healthBarSceleton) {
        // The slider is more than a display: GetDamage subtracts from its value and tests it for
        // 0, so it holds the exoskeleton's remaining health. Without a slider, blows do not wear
        // the exoskeleton down.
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
    // Sends damage back to the hero's own health and lets the weapon and pickaxe modes switch
    // again.
    isEquipExosceleton = false;
    SetShown(pickaxe, true);
    SetShown(inventory, true);
    ChangeObjectExosceleton(false);
}

// Swaps two opposite sets: what the hero uses on foot takes !on, and what belongs to the
// exoskeleton takes on. Putting a new object on the wrong side would show it in the wrong state
// both when mounting and when leaving.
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
    if (VibrationController::VibrationEnabled(*this)) VibrationController::LightPulse(*this);
}

// ---- Carried stack ----

void PlayerController::AddResourceNode(ResourceController& node) {
    // A node registered twice would be counted twice by LiveResourceCount, and the respawn
    // threshold would then be met too late.
    const bool known =
        std::any_of(resources.begin(), resources.end(),
                    [&](const Ref<ResourceController>& entry) { return entry.get() == &node; });
    if (!known) resources.emplace_back(node);
}

// So that no saved count can make start-up or memory grow without bound.
void PlayerController::FillShownStack() {
    // The shown stack can be shorter than the count: 50 carried with a maximum of 30 shows 30. At
    // least one item is aimed for while anything is carried, because the contact callbacks take an
    // empty resourceControllers to mean there is nothing to give.
    const int shown = std::min(currentResource, std::max(maximumStackShown, 1));
    while (static_cast<int>(resourceControllers.size()) < shown) {
        // AddInventoryResource can return without adding an item. Comparing sizes detects that;
        // otherwise the loop condition would stay true forever.
        const size_t before = resourceControllers.size();
        AddInventoryResource();
        if (resourceControllers.size() == before) return;  // the stack cannot be shown
    }
}

void PlayerController::AddInventoryResource() {
    // The cursor holds the last place used and moves on before an item is placed. From 0 the first
    // two items go to one and two columns; the third finds the row full and starts the next row at
    // one column. When the rows reach kStackHeight, the height returns to 0 and a new layer begins
    // behind along z.
    if (currentPositionX >= 2.0f * kStackColumn) {
        currentPositionY += kStackRow;
        currentPositionX = kStackColumn;
    } else {
        currentPositionX += kStackColumn;
    }
    if (currentPositionY >= kStackHeight) {
        currentPositionY = 0.0f;
        currentPositionZ -= kStackLayer;
    }

    // The scene guarantees the stack items and the inventory; a hero added by code may lack them.
    if (resourcePrefab.empty() || !inventory) return;
    const int pick = scene().random().Range(0, static_cast<int>(resourcePrefab.size()));
    const Ref<ResourceController>& itemTemplate = resourcePrefab[pick];
    if (!itemTemplate) return;
    GameObject& copy =
        scene().Instantiate(itemTemplate->gameObject(), transform().position(),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f), &inventory->transform());
    auto* item = copy.GetComponent<ResourceController>();
    copy.transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Set in the inventory's local space, so the item moves with the stack.
    // RemoveInventoryResource reads this position back to rewind the cursor, so a stacked item
    // must not be shifted.
    copy.transform().SetLocalPosition({currentPositionX, currentPositionY, currentPositionZ});
    resourceControllers.emplace_back(*item);
}

// Puts the cursor where the top item sits, so the next item takes its place.
void PlayerController::RemoveInventoryResource() {
    // Moves the cursor without removing anything: the caller pops the item afterwards, so this has
    // to run while the top is still in the list.
    if (resourceControllers.empty()) return;
    const Ref<ResourceController>& top = resourceControllers.back();
    if (top) {
        const glm::vec3 p = top->transform().localPosition();
        // One column back, because adding steps forward first. A top at two columns leaves the
        // cursor at one, and a top at one column leaves it at 0 in the same row; either way the
        // next item lands exactly there.
        currentPositionX = p.x - kStackColumn;
        currentPositionY = p.y;
        currentPositionZ = p.z;
    }
    if (resourceControllers.size() == 1) currentPositionX = 0.0f;
}

void PlayerController::ClearInventory() {
    for (const Ref<ResourceController>& item : resourceControllers)
        if (item) scene().Destroy(item->gameObject());
    resourceControllers.clear();
    currentPositionX = currentPositionY = currentPositionZ = 0.0f;
}

void PlayerController::GetResource(int countGetResource) {
    ShowFloatingText(resourcePrefabText, GainText(countGetResource));
    // Saturating: a count read from an edited save may already be near the top of int.
    const int gained = std::max(countGetResource, 0);
    // Tests the sum without forming it, and INT_MAX - gained cannot overflow because gained is at
    // least 0. At INT_MAX - 3, a gain of 5 ends at INT_MAX.
    currentResource = currentResource > INT_MAX - gained ? INT_MAX : currentResource + gained;
    FillShownStack();
    // The guidance reads the saved count, so it is refreshed before the new count is saved.
    if (progress().Get(keys::TutorialEnd) == 0) ChangeMark();
    ChangeText(currentResourceText, currentResource);
}

// ---- Nodes and sites ----

void PlayerController::Update() {
    // Runs the pause that BrokeResource starts between two broken nodes. The timer is refilled
    // when it runs out, so it is ready before the next node breaks.
    if (!isDelayBrokeResource) return;
    delayBrokeResource -= scene().time().deltaTime;
    if (delayBrokeResource <= 0.0f) {
        delayBrokeResource = kBreakCooldown;
        isDelayBrokeResource = false;
    }
}

void PlayerController::OnCollisionStay(Collider& other) {
    // Contact is reported repeatedly while it lasts. The flags tested in GiveResource and
    // BrokeResource turn that stream into one hand-over or one broken node per interval.
    GameObject& touched = other.gameObject();
    if (auto* site = touched.GetComponent<BuildController>(); site && !resourceControllers.empty())
        GiveResource(*site);
    if (auto* item = touched.GetComponent<ResourceController>()) BrokeResource(*item);
}

void PlayerController::OnCollisionExit(Collider& other) {
    // Lets a renewed touch start a hand-over at once, even while the earlier one is still waiting.
    // Two can then overlap, which is why GiveResourveCoroutine checks the site and the stack again
    // after its wait.
    if (other.gameObject().GetComponent<BuildController>()) isStartGiveResource = false;
}

void PlayerController::OnTriggerStay(Collider& other) {
    GameObject& zone = other.gameObject();
    // isGetResourceMine holds further collections back until the running one has waited out its
    // interval; staying in the zone then starts the next. Mines on the enemy's side give nothing.
    if (auto* mine = zone.GetComponent<MineController>();
        mine && !isGetResourceMine && mine->Side() != TypeBuildings::Enemy)
        getResourceMineCoroutine =
            StartRoutine(GetResourceMineCoroutine(Ref<MineController>(mine)));
    auto* site = zone.GetComponent<BuildController>();
    if (site && !resourceControllers.empty()) GiveResource(*site);
}

void PlayerController::OnTriggerExit(Collider& other) {
    if (other.gameObject().GetComponent<MineController>()) isGetResourceMine = false;
}

void PlayerController::BrokeResource(ResourceController& item) {
    // Only a standing node breaks: a drop piece or a stack item bumping into the hero must not
    // use up the cooldown.
    if (item.Type() != TypeResource::FullResource || isDelayBrokeResource) return;
    isDelayBrokeResource = true;
    EnablePickaxe();
    PlayVibration();
    if (_soundManager) _soundManager->PlaySound(_soundManager->MiningSound());
    if (_animator) _animator->SetInteger("StateUp", static_cast<int>(StateAnim::Mining));

    // A broken node is only hidden, so its entry would still read as alive. It has to leave the
    // list before LiveResourceCount runs below, and before the next search for the nearest node.
    std::erase_if(resources,
                  [&](const Ref<ResourceController>& entry) { return entry.get() == &item; });
    const Ref<Transform> root = item.MainPrefab();
    item.BrokeResource();
    if (!_spawnResource) return;
    if (root) _spawnResource->AddFullResource(*root);
    const int left = LiveResourceCount();
    // Without the mine, a spawn starts only when the count lands exactly on the threshold, so
    // breaking further nodes below it does not start another. With the mine unlocked, each break
    // at or below the threshold asks for a spawn.
    if (isUnlockMine ? left <= kRespawnThreshold : left == kRespawnThreshold)
        _spawnResource->StartSpawn();
}

int PlayerController::LiveResourceCount() const {
    return static_cast<int>(std::count_if(resources.begin(), resources.end(),
                                          [](const auto& entry) { return bool(entry); }));
}

void PlayerController::GiveResource(BuildController& site) {
    // A remainder of 0 or less means the site needs nothing more.
    if (site.RemainderResource() <= 0 || isStartGiveResource) return;
    StartRoutine(GiveResourveCoroutine(Ref<BuildController>(site)));
}

Routine PlayerController::GiveResourveCoroutine(Ref<BuildController> site) {
    EnablePickaxe();
    // Raised before the wait so that the contact callbacks do not start a new hand-over on each
    // step, and lowered after it so that the next item can follow.
    isStartGiveResource = true;
    co_await Wait(kGiveInterval);
    isStartGiveResource = false;
    // A second hand-over running beside this one may have emptied the stack or filled the site.
    if (!site || site->RemainderResource() <= 0 || resourceControllers.empty()) co_return;
    // The count drops before FillShownStack compares it with the shown items, or the item given
    // away would be made anew. With 12 carried and 10 shown, the count becomes 11, the list 9, and
    // one item is added; with 5 carried both become 4 and none is.
    currentResource -= 1;
    RemoveInventoryResource();
    const Ref<ResourceController> top = resourceControllers.back();
    resourceControllers.pop_back();
    if (top) {
        if (top->gameObject().activeSelf())
            top->FlyToBuild(*site);
        else
            scene().Destroy(top->gameObject());
    }
    FillShownStack();  // an item held back above the shown maximum takes the top's place
    site->GetResource();
    if (_soundManager) _soundManager->PlaySoundBuild();
    PlayVibration();
    ChangeText(currentResourceText, currentResource);
    // Stays last for two reasons. Its tutorial branch reads the saved count, which the line above
    // has just written, and it can reach StopGuidanceRoutines, which stops the hero's routines,
    // this one among them, so later steps might not run.
    ChangeMark();
}

// Leaving the zone ends the wait at once; the older routine still clears the flag and stops the
// routine the hero then holds when its own wait ends.
Routine PlayerController::GetResourceMineCoroutine(Ref<MineController> mine) {
    isGetResourceMine = true;
    if (mine) GetResourceMine(*mine);
    PlayVibration();
    // Sets the pace of collecting: once the flag falls, the next trigger step in the zone starts
    // another round.
    co_await Wait(kMineCollectInterval);
    isGetResourceMine = false;
    StopRoutine(getResourceMineCoroutine);
}

void PlayerController::GetResourceMine(MineController& mine) {
    if (progress().Get(keys::MainBuildActivate) == 1) {
        // Cleared on the first collection, so the exchanger's tutorial is activated once per
        // activation and ChangeMark stops leading to the mine, which it does for as long as this
        // value is not 0.
        progress().Set(keys::MainBuildActivate, 0);
        if (_exchangerController) _exchangerController->ActivateTutorial();
    }
    mine.GiveResource(*this);
    EnablePickaxe();
}

// ---- Guidance ----

BuildController* PlayerController::SiteAtCursor() const {
    // The cursor comes from the progress and can lie outside the list. Null tells the callers
    // there is no site to point at: ChangeMark then removes the mark, and StartUpGuidance leaves
    // it alone.
    if (currentBuild < 0 || currentBuild >= static_cast<int>(_buildControllers.size()))
        return nullptr;
    return _buildControllers[currentBuild].get();
}

void PlayerController::StartUpGuidance() {
    // A step saved as 1 holds back the start-up mark; it is the same value that makes ChangeMark
    // point at a tutorial building.
    const auto stepDone = [](int tutorialStep) { return tutorialStep == 0 || tutorialStep == 2; };
    if (progress().Get(keys::TutorialEnd) != 0) return;
    if (!stepDone(progress().Get(keys::TutorialFinger))) return;
    if (!stepDone(progress().Get(keys::TutorialFingerLeveling))) return;
    BuildController* site = SiteAtCursor();
    if (!site) return;
    site->CounterReminder();
    // A site that still needs 8 sends a hero carrying 5 to a node and one carrying 8 to the site
    // itself.
    if (currentResource < site->RemainderResource())
        ChangeMarkOnResource();
    else
        ChangeMarkOnBuild(*site);
}

void PlayerController::ChangeMark() {
    // The first case that applies wins: the mine, then a running tutorial, then the site at the
    // cursor. The tutorial case returns even when neither of its steps is at 1, and the mark then
    // stays as it was.
    if (progress().Get(keys::MainBuildActivate) != 0) {
        ChangeMarkOnResourceMine();
        return;
    }
    if (isStartTutorialFinger) {
        // The saved count: a first gain after an empty stack still leads to a node, as the new
        // count is saved after this.
        if (progress().Get(keys::TutorialFinger) == 1) {
            if (progress().Get(keys::Resources) > 0 && tutorialBuildExchange)
                ChangeMarkOnInteractionBuild(&tutorialBuildExchange->gameObject(),
                                             TypeIcon::InteractionBuildingExchange);
            else
                ChangeMarkOnResource();
        } else if (progress().Get(keys::TutorialFingerLeveling) == 1 && tutorialBuildLeveling) {
            ChangeMarkOnInteractionBuild(&tutorialBuildLeveling->gameObject(),
                                         TypeIcon::InteractionBuildingLeveling);
        }
        return;
    }
    BuildController* site = SiteAtCursor();
    if (!site) {
        DeleteMark();
        return;
    }
    if (currentResource < site->RemainderResource())
        ChangeMarkOnResource();
    else
        ChangeMarkOnBuild(*site);
}

void PlayerController::DeleteMark() {
    if (_offscreenMarker) _offscreenMarker->Remove();
}

// A hand-over or a mine collection cancelled here must not leave its flag set, or a site reached
// only through a trigger zone would never receive again, and a hero waiting in the mine's zone
// would never collect again until it walked out and back in.
void PlayerController::StopGuidanceRoutines() {
    // The search puts up a new node mark every kSearchInterval, so it must end before a fixed mark
    // is set or it would soon replace it. Hand-overs and collections in progress end with it.
    StopAllRoutines();
    // The handles are emptied because the routines they named are gone; ChangeMarkOnResource
    // passes this one to StopRoutine later.
    findNearestResourceCoroutine.Reset();
    getResourceMineCoroutine.Reset();
    isStartGiveResource = false;
    isGetResourceMine = false;
}

void PlayerController::ChangeMarkOnBuild(BuildController& site) {
    StopGuidanceRoutines();
    if (!_offscreenMarker) return;
    _offscreenMarker->Remove();
    _offscreenMarker->Register(&site.gameObject(), TypeIcon::Building);
}

void PlayerController::ChangeMarkOnResourceMine() {
    StopGuidanceRoutines();
    if (!_offscreenMarker) return;
    _offscreenMarker->Remove();
    if (mineResources) _offscreenMarker->Register(mineResources.get(), TypeIcon::Resource);
}

// A null target still stops the search and takes the old mark down, leaving none.
void PlayerController::ChangeMarkOnInteractionBuild(GameObject* target, TypeIcon icon) {
    StopGuidanceRoutines();
    if (!_offscreenMarker) return;
    _offscreenMarker->Remove();
    if (target) _offscreenMarker->Register(target, icon);
}

// One search chain at most: a new request restarts it.
void PlayerController::ChangeMarkOnResource() {
    // An inactive hero starts no search, and whatever mark is up stays.
    if (!gameObject().activeInHierarchy()) return;
    StopRoutine(findNearestResourceCoroutine);
    findNearestResourceCoroutine = StartRoutine(FindNearestResourceCoroutine());
}

Routine PlayerController::FindNearestResourceCoroutine() {
    // Has no end of its own: it runs until ChangeMarkOnResource restarts it or
    // StopGuidanceRoutines stops it. Setting the mark afresh each round lets it follow the walking
    // hero to whichever node is nearest by then.
    while (true) {
        if (_offscreenMarker) _offscreenMarker->Remove();
        GameObject* nearest = FindNearestResource();
        if (nearest && _offscreenMarker) _offscreenMarker->Register(nearest, TypeIcon::Resource);
        co_await Wait(kSearchInterval);
    }
}

// Keeps the last node found while none stands (a broken node is only hidden), and falls back
// to the mine's stack only when no node was ever found or it was destroyed.
GameObject* PlayerController::FindNearestResource() {
    // Starting from infinity lets the first living node win. The strict comparison keeps the
    // earlier node on a tie: distances 5, 3, 3 pick the second.
    float distance = std::numeric_limits<float>::infinity();
    const glm::vec3 hero = transform().position();
    for (const Ref<ResourceController>& entry : resources) {
        if (!entry) continue;
        const float d = glm::distance(hero, entry->transform().position());
        if (d < distance) {
            nearestResource = &entry->gameObject();
            distance = d;
        }
    }
    // mineResources may be unset too; the result is then null and the search shows no mark.
    if (!nearestResource) nearestResource = mineResources;
    return nearestResource.get();
}

}  // namespace stackfort
