/*
 * Sells levels that raise the health of a configured list of buildings. The button goes through
 * BuyUpgrade to RewardLeveling, which passes the increase to the listed buildings, refreshes the
 * window and saves the level and next price. Start also opens the tutorial chain by writing its
 * key the first time, before the hero's mark is refreshed.
 */
#include "base/MainBuildController.h"

#include <fmt/format.h>

#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "services/AppEvents.h"

namespace stackfort {

void MainBuildController::Declare(Declaration<MainBuildController>& d) {
    d.Base<CompleteBuildingController>()
        .Field("completeBuildingControllers", &MainBuildController::completeBuildingControllers)
        .Required()
        .Field("currentCostHealthUp", &MainBuildController::currentCostHealthUp)
        .Min(0)
        .Field("intervalCostHealthUp", &MainBuildController::intervalCostHealthUp)
        .Min(0)
        .Field("intervalHealthUp", &MainBuildController::intervalHealthUp)
        .Min(0)
        .Field("maximumLevel", &MainBuildController::maximumLevel)
        .Min(0)
        .Field("mainBuildWindow", &MainBuildController::mainBuildWindow)
        .Field("costText", &MainBuildController::costText)
        .Field("levelText", &MainBuildController::levelText)
        .Field("button", &MainBuildController::button)
        .Field("textAD", &MainBuildController::textAD)
        .Field("textCoin", &MainBuildController::textCoin)
        .Operation("ChangeMainBuildWindow", &MainBuildController::ChangeMainBuildWindow)
        .Operation("IncreaseHpBuildings", &MainBuildController::IncreaseHpBuildings);
}

// Covers this building's own level and price. The health given to the listed buildings is not
// here, and Start does not hand it out again after loading.
SavedRecord MainBuildController::Saves() {
    SavedRecord record(progress());
    record.Field(keys::LevelMainBuild, currentLevel)
        .Field(keys::CostMainBuildLeveling, currentCostHealthUp);
    return record;
}

void MainBuildController::Start() {
    PlayerController* hero = FindPlayer();
    // Tests whether the key exists, not its value: once written, whatever it holds later is kept,
    // so a later start cannot begin the tutorial again.
    if (!progress().Has(keys::MainBuildActivate)) progress().Set(keys::MainBuildActivate, 1);
    if (hero) hero->ChangeMark();
    // Loaded before UpdateText, so the first labels show the saved level and price.
    Saves().LoadOrCreate();
    UpdateText();
}

void MainBuildController::ChangeMainBuildWindow(bool isOpen) {
    // The refresh goes with the window because the coin or advert look depends on the hero's coins
    // at that moment.
    ChangeWindow(isOpen, mainBuildWindow, [this](bool open) {
        ShowPlainWindow(mainBuildWindow, open);
        UpdateText();
    });
}

void MainBuildController::UpdateText() {
    if (levelText) levelText->SetText(fmt::format("Level {0}", currentLevel));
    ShowPayOrWatch(currentCostHealthUp, costText, textAD, textCoin, button, IsTop());
}

// The price, its step and the top-level test go to BuyUpgrade; the level itself is raised only in
// the callback.
void MainBuildController::IncreaseHpBuildings() {
    BuyUpgrade(
        currentCostHealthUp, intervalCostHealthUp, kLevelingPlacement, [this] { RewardLeveling(); },
        IsTop());
}

void MainBuildController::RewardLeveling() {
    currentLevel += 1;
    // Empty entries in the list are skipped. The interval is an increase and not a total: at 50,
    // three levels give a listed building 150 more.
    for (const Ref<CompleteBuildingController>& building : completeBuildingControllers)
        if (building) building->IncreaseHealth(intervalHealthUp);
    UpdateText();
    Saves().Save();
    // Reported as "town_hall", while the advert for the same level uses "leveling_buildings"; the
    // two names are not interchangeable.
    AppEvents::Leveleing(scene(), std::string(kLevelingName));
}

}  // namespace stackfort
