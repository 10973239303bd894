#include "base/CompleteBuildingController.h"

#include "hero/MovementPlayer.h"
#include "platform/core/GameObject.h"
#include "ui/OffscreenMarker.h"

namespace stackfort {

void CompleteBuildingController::Declare(Declaration<CompleteBuildingController>& d) {
    d.Field("_movementPlayer", &CompleteBuildingController::_movementPlayer)
        .Field("tutorialWindow", &CompleteBuildingController::tutorialWindow)
        .Field("cameraUpLayer", &CompleteBuildingController::cameraUpLayer)
        .Field("_offscreenMarker", &CompleteBuildingController::_offscreenMarker)
        .Operation("CloseTutorialWindow", &CompleteBuildingController::CloseTutorialWindow)
        .NameIsSaveKey();
}

void CompleteBuildingController::CloseTutorialWindow() {
    progress().Set(keys::FirstOpen.For(gameObject().name()), 1);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(true);
    if (tutorialWindow) tutorialWindow->SetActive(false);
    // Without this the counters and the marker stayed hidden until the hero next walked out of
    // this building's window zone.
    SetShown(cameraUpLayer, true);
    if (_offscreenMarker) _offscreenMarker->gameObject().SetActive(true);
}

}  // namespace stackfort
