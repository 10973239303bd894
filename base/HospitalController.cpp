/*
 * Sells health levels and full heals to the hero from one window. A level goes through the base
 * class's BuyUpgrade, which gets RewardLeveling as the callback that raises the level, refreshes
 * the labels and saves. A heal takes its coins directly in RecoveryHpPlayer and has no advert
 * route. Start must load the record before the first UpdateText, or the labels would show the
 * scene's values.
 */
#include "base/HospitalController.h"

#include <fmt/format.h>

#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "services/AppEvents.h"

namespace stackfort {

void HospitalController::Declare(Declaration<HospitalController>& d) {
    // The minimum of 0 on the heal price keeps the subtraction in RecoveryHpPlayer from adding
    // coins.
    d.Base<CompleteBuildingController>()
        .Field("currentCostRecoveryHealth", &HospitalController::currentCostRecoveryHealth)
        .Min(0)
        .Field("currentCostHealthUp", &HospitalController::currentCostHealthUp)
        .Min(0)
        .Field("intervalCostHealthUp", &HospitalController::intervalCostHealthUp)
        .Min(0)
        .Field("intervalHealthUp", &HospitalController::intervalHealthUp)
        .Min(0)
        .Field("maximumLevel", &HospitalController::maximumLevel)
        .Min(0)
        .Field("hospitalWindow", &HospitalController::hospitalWindow)
        .Field("levelHealthText", &HospitalController::levelHealthText)
        .Field("costLevelingHealth", &HospitalController::costLevelingHealth)
        .Field("costRecoveryHealthText", &HospitalController::costRecoveryHealthText)
        .Field("button", &HospitalController::button)
        .Field("textAD", &HospitalController::textAD)
        .Field("textCoin", &HospitalController::textCoin)
        .Field("levelingEffect", &HospitalController::levelingEffect)
        .Operation("ChangeHospitalWindow", &HospitalController::ChangeHospitalWindow)
        .Operation("IncreaseHpPlayer", &HospitalController::IncreaseHpPlayer)
        .Operation("RecoveryHpPlayer", &HospitalController::RecoveryHpPlayer);
}

// Loading and saving share this one list, so a new saved field is added here once. The heal price
// is left out because it never changes.
SavedRecord HospitalController::Saves() {
    SavedRecord record(progress());
    record.Field(keys::LevelHospital, currentLevel)
        .Field(keys::CostHospitalLeveling, currentCostHealthUp);
    return record;
}

void HospitalController::Start() {
    FindPlayer();
    Saves().LoadOrCreate();
    UpdateText();
}

void HospitalController::ChangeHospitalWindow(bool isOpen) {
    // The labels are refreshed along with the window because the hero's coins may have changed
    // since the last time, and with them the choice between coin and advert.
    ChangeWindow(isOpen, hospitalWindow, [this](bool open) {
        ShowLevelingWindow(hospitalWindow, open);
        UpdateText();
    });
}

void HospitalController::UpdateText() {
    if (levelHealthText) levelHealthText->SetText(fmt::format("Level {0}", currentLevel));
    ShowPayOrWatch(currentCostHealthUp, costLevelingHealth, textAD, textCoin, button, IsTop());
    if (costRecoveryHealthText)
        costRecoveryHealthText->SetText(fmt::format("{0}", currentCostRecoveryHealth));
}

// RewardLeveling is passed as a callback because the reward may have to wait for an advert.
void HospitalController::IncreaseHpPlayer() {
    BuyUpgrade(
        currentCostHealthUp, intervalCostHealthUp, kLevelingPlacement, [this] { RewardLeveling(); },
        IsTop());
}

void HospitalController::RewardLeveling() {
    // The level rises first, since the label and the record below both read it: a purchase at
    // level 1 must show and save 2.
    currentLevel += 1;
    PlayerController* hero = Hero();
    if (hero) hero->IncreaseHealth(intervalHealthUp);
    UpdateText();
    Saves().Save();
    if (hero) hero->ShowLevelingEffect(levelingEffect);
    AppEvents::Leveleing(scene(), std::string(kLevelingPlacement));
}

void HospitalController::RecoveryHpPlayer() {
    PlayerController* hero = Hero();
    // Hero and coins are both checked before anything is taken. With 50 coins and a price of 20
    // the hero keeps 30; a hero who cannot pay loses nothing and is not healed.
    if (!hero || !CanPay(currentCostRecoveryHealth)) return;
    hero->SetCurrentMoney(hero->CurrentMoney() - currentCostRecoveryHealth);
    hero->RecoveryHealth();
    // Called after both the coins and the health have changed, so one refresh covers the two.
    hero->UpdateText();
    hero->ShowLevelingEffect(levelingEffect);
    UpdateText();  // the level button may have lost its coin look
}

}  // namespace stackfort
