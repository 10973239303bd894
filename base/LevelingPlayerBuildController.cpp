/*
 * Sells two separate tracks of hero levels, damage and armour, each with its own price, level and
 * cap, from one window. A button hands its track to BuyUpgrade together with a reward callback,
 * and the callback applies the level, plays the sound, refreshes the labels and saves. The effects
 * live elsewhere: damage in the projectile template, armour in the hero's resistance. The damage
 * button also ends the tutorial step, which it must decide before the purchase changes coins,
 * price or level.
 */
#include "base/LevelingPlayerBuildController.h"

#include <fmt/format.h>

#include "army/ProjectileController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "services/AppEvents.h"
#include "ui/SoundManager.h"

namespace stackfort {

void LevelingPlayerBuildController::Declare(Declaration<LevelingPlayerBuildController>& d) {
    // The operation names are the strings by which scene data can reach these methods, so renaming
    // a method does not require changing its string.
    d.Base<CompleteBuildingController>()
        .Field("currentCostDamage", &LevelingPlayerBuildController::currentCostDamage)
        .Min(0)
        .Field("intervalCostDamage", &LevelingPlayerBuildController::intervalCostDamage)
        .Min(0)
        .Field("currentCostArmour", &LevelingPlayerBuildController::currentCostArmour)
        .Min(0)
        .Field("intervalCostArmour", &LevelingPlayerBuildController::intervalCostArmour)
        .Min(0)
        .Field("intervalArmourUp", &LevelingPlayerBuildController::intervalArmourUp)
        .Min(0)
        .Field("intervalDamageUp", &LevelingPlayerBuildController::intervalDamageUp)
        .Min(0)
        .Field("bulletPlayer", &LevelingPlayerBuildController::bulletPlayer)
        .Field("maximumLevelDamage", &LevelingPlayerBuildController::maximumLevelDamage)
        .Min(0)
        .Field("maximumLevelArmour", &LevelingPlayerBuildController::maximumLevelArmour)
        .Min(0)
        .Field("levelingPlayerBuildWindow",
               &LevelingPlayerBuildController::levelingPlayerBuildWindow)
        .Field("tutorialFinger", &LevelingPlayerBuildController::tutorialFinger)
        .Field("damageButton", &LevelingPlayerBuildController::damageButton)
        .Field("armourButton", &LevelingPlayerBuildController::armourButton)
        .Field("textADDamage", &LevelingPlayerBuildController::textADDamage)
        .Field("textCoinDamage", &LevelingPlayerBuildController::textCoinDamage)
        .Field("textADArmour", &LevelingPlayerBuildController::textADArmour)
        .Field("textCoinArmour", &LevelingPlayerBuildController::textCoinArmour)
        .Field("costDamageText", &LevelingPlayerBuildController::costDamageText)
        .Field("levelDamageText", &LevelingPlayerBuildController::levelDamageText)
        .Field("costArmourText", &LevelingPlayerBuildController::costArmourText)
        .Field("levelArmourText", &LevelingPlayerBuildController::levelArmourText)
        .Field("_soundManager", &LevelingPlayerBuildController::_soundManager)
        .Operation("ChangeLevelingPlayerBuildWindow",
                   &LevelingPlayerBuildController::ChangeLevelingPlayerBuildWindow)
        .Operation("IncreaseDamagePlayer", &LevelingPlayerBuildController::IncreaseDamagePlayer)
        .Operation("IncreaseArmourPlayer", &LevelingPlayerBuildController::IncreaseArmourPlayer)
        .Operation("ActivateTutorial", &LevelingPlayerBuildController::ActivateTutorial);
}

// Holds the levels and the next prices only. The hero's resistance is not part of it, so
// RewardLevelingArmourPlayer writes that key separately.
SavedRecord LevelingPlayerBuildController::Saves() {
    SavedRecord record(progress());
    record.Field(keys::LevelDamage, currentLevelDamage)
        .Field(keys::CostDamage, currentCostDamage)
        .Field(keys::CostArmour, currentCostArmour)
        .Field(keys::LevelArmour, currentLevelArmour);
    return record;
}

void LevelingPlayerBuildController::Start() {
    // A building that is not the player's loads nothing and shows no tutorial.
    if (!IsPlayerBuilding()) return;
    FindPlayer();
    // Resumes a step that was begun but not finished; a key of 2 means it is done and is passed
    // over.
    if (progress().Get(keys::TutorialFingerLeveling) == 1) ActivateTutorial();
    // The saved levels and prices must be in place before UpdateText shows them.
    Saves().LoadOrCreate();
    UpdateText();
}

// ---- Tutorial ----

void LevelingPlayerBuildController::ActivateTutorial() {
    // Writing the key here lets Start pick the step up again after a reload. Called from Start, it
    // finds the key already at 1 and leaves it so.
    progress().Set(keys::TutorialFingerLeveling, 1);
    SetShown(tutorialFinger, true);
    if (PlayerController* hero = FindPlayer()) {
        hero->SetIsStartTutorialFinger(true);
        hero->ChangeMark();
    }
}

void LevelingPlayerBuildController::DeactivateTutorial() {
    SetShown(tutorialFinger, false);
    if (PlayerController* hero = Hero()) {
        hero->SetIsStartTutorialFinger(false);
        hero->ChangeMark();
    }
    // With 2 stored, neither Start nor the damage button treats the step as running any more.
    progress().Set(keys::TutorialFingerLeveling, 2);
}

// ---- Window ----

void LevelingPlayerBuildController::ChangeLevelingPlayerBuildWindow(bool isOpen) {
    // Both tracks are refreshed with the window, since the hero's coins may have changed since it
    // was last shown.
    ChangeWindow(isOpen, levelingPlayerBuildWindow, [this](bool open) {
        ShowLevelingWindow(levelingPlayerBuildWindow, open);
        UpdateText();
    });
}

void LevelingPlayerBuildController::UpdateText() {
    // Both tracks are redrawn together because they draw on the same coins: with 60 coins and both
    // prices at 50, buying damage leaves 10, and the armour button must change to its advert look
    // although its own price did not move.
    ShowPayOrWatch(currentCostDamage, costDamageText, textADDamage, textCoinDamage, damageButton,
                   IsDamageTop());
    if (levelDamageText) levelDamageText->SetText(fmt::format("Level {0}", currentLevelDamage));
    ShowPayOrWatch(currentCostArmour, costArmourText, textADArmour, textCoinArmour, armourButton,
                   IsArmourTop());
    if (levelArmourText) levelArmourText->SetText(fmt::format("Level {0}", currentLevelArmour));
}

// ---- Levels ----

// Only a level paid with coins ends the tutorial step: one watched for does not.
void LevelingPlayerBuildController::IncreaseDamagePlayer() {
    // Worked out before BuyUpgrade, which may take the coins and change the very values tested
    // here. With 10 coins and a price of 50 this is false, so the tutorial stays on while the
    // advert route is offered.
    const bool paid = !IsDamageTop() && CanPay(currentCostDamage);
    if (paid && progress().Get(keys::TutorialFingerLeveling) == 1) {
        DeactivateTutorial();
        AppEvents::Tutorial(scene(), std::string(kDamagePlacement));
    }
    BuyUpgrade(
        currentCostDamage, intervalCostDamage, kDamagePlacement,
        [this] { RewardLevelingDamagePlayer(); }, IsDamageTop());
}

void LevelingPlayerBuildController::RewardLevelingDamagePlayer() {
    currentLevelDamage += 1;
    if (PlayerController* hero = Hero()) hero->ChangeProgressionDamage();
    // The template receives the increase, not a new total, so this must run exactly once for a
    // level.
    if (bulletPlayer) bulletPlayer->IncreaseDamagePlayer(intervalDamageUp);
    PlayUpgradeSound();
    UpdateText();
    Saves().Save();
    AppEvents::Leveleing(scene(), std::string(kDamagePlacement));
}

// Has no tutorial check, so buying armour leaves the tutorial step running.
void LevelingPlayerBuildController::IncreaseArmourPlayer() {
    BuyUpgrade(
        currentCostArmour, intervalCostArmour, kArmourPlacement,
        [this] { RewardLevelingArmourPlayer(); }, IsArmourTop());
}

void LevelingPlayerBuildController::RewardLevelingArmourPlayer() {
    PlayerController* hero = Hero();
    // The increase is added to the hero's present resistance: 0.2 with an interval of 0.1 becomes
    // 0.3.
    if (hero) hero->SetDamageResistance(hero->DamageResistance() + intervalArmourUp);
    currentLevelArmour += 1;
    if (hero) hero->ChangeProgressionArmor();
    PlayUpgradeSound();
    UpdateText();
    Saves().Save();
    // Stores the hero's total, not the interval, and so has to come after the addition above. It
    // needs its own write because Saves does not list this key.
    if (hero) progress().Set(keys::DamageResistance, hero->DamageResistance());
    AppEvents::Leveleing(scene(), std::string(kArmourPlacement));
}

// The sound manager is optional; without one the level is still granted, only silently.
void LevelingPlayerBuildController::PlayUpgradeSound() {
    if (_soundManager) _soundManager->PlaySound(_soundManager->UpgradeSound());
}

}  // namespace stackfort
