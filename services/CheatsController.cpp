/*
 * Carries out a debug panel's buttons on the hero, the save and the map's objects. Awake settles
 * whether the panel shows, and the operations bound in Declare do the rest, none needing another
 * to run first. Opening the map writes saved progress and also shows the building objects at once.
 * Switching floors keeps its place in indexFloor, which is not a declared field, so a new
 * component starts again at the first look.
 */
#include "services/CheatsController.h"

#include "base/BuildController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/AdService.h"
#include "platform/services/DebugFeatures.h"
#include "progress/Progress.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

namespace {

void ShowAll(const std::vector<Ref<GameObject>>& objects, bool shown) {
    for (const Ref<GameObject>& object : objects)
        SetShown(object, shown);
}

}  // namespace

void Floors::Declare(Declaration<Floors>& d) {
    d.Field("floors", &Floors::floors).Field("cylinders", &Floors::cylinders);
}

void CheatsController::Declare(Declaration<CheatsController>& d) {
    d.Field("panel", &CheatsController::panel)
        .Field("_playerController", &CheatsController::_playerController)
        .Field("_offscreenMarker", &CheatsController::_offscreenMarker)
        .Field("buildControllers", &CheatsController::buildControllers)
        .Field("builds", &CheatsController::builds)
        .Field("floors", &CheatsController::floors)
        .Operation("GetCoins", &CheatsController::GetCoins)
        .Operation("OpenAll", &CheatsController::OpenAll)
        .Operation("OpenDebugger", &CheatsController::OpenDebugger)
        .Operation("ChangeFloor", &CheatsController::ChangeFloor);
}

// Without the debug service the panel is hidden, just as when its cheats are off.
void CheatsController::Awake() {
    const DebugFeatures* features = scene().FindService<DebugFeatures>();
    SetShown(panel, features && features->CheatsPanel());
}

void CheatsController::GetCoins() {
    if (_playerController) _playerController->GetCoins(kCheatCoins);
}

void CheatsController::OpenAll() {
    const Progress progress = Progress::Of(*this);
    progress.Set(keys::TutorialEnd, 1);
    progress.Set(keys::CheatsActivate, 1);
    if (_offscreenMarker) _offscreenMarker->DeactivateMarker();
    // The sites turn into their buildings when they next initialise.
    for (const Ref<BuildController>& site : buildControllers) {
        // The entry is keyed by the site's object name, so sites sharing a name would share one
        // saved state.
        if (site)
            progress.Set(keys::SiteState.For(site->gameObject().name()), BuildController::kBuilt);
    }
    ShowAll(builds, true);
}

void CheatsController::OpenDebugger() {
    if (AdService* ads = scene().FindService<AdService>()) ads->OpenDebugger();
}

void CheatsController::ChangeFloor() {
    if (floors.empty()) return;
    for (const Floors& look : floors) {
        // Every look is hidden before one is shown, so an object listed in two looks still ends up
        // visible.
        ShowAll(look.floors, false);
        ShowAll(look.cylinders, false);
    }
    const Floors& shown = floors[static_cast<size_t>(indexFloor) % floors.size()];
    ShowAll(shown.floors, true);
    ShowAll(shown.cylinders, true);
    // The index names the look for the next press: with three looks, presses show 0, 1, 2, then 0
    // again.
    indexFloor = indexFloor + 1 < static_cast<int>(floors.size()) ? indexFloor + 1 : 0;
}

}  // namespace stackfort
