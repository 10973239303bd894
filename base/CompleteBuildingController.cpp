#include "base/CompleteBuildingController.h"

#include "hero/MovementPlayer.h"
#include "platform/GameObject.h"

namespace stackfort {

void CompleteBuildingController::Declare(Declaration<CompleteBuildingController>& d) {
    d.Field("_movementPlayer", &CompleteBuildingController::_movementPlayer)
        .Field("tutorialWindow", &CompleteBuildingController::tutorialWindow)
        .Operation("CloseTutorialWindow", &CompleteBuildingController::CloseTutorialWindow)
        .NameIsSaveKey();
}

void CompleteBuildingController::CloseTutorialWindow() {
    progress().Set(keys::FirstOpen.For(gameObject().name()), 1);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(true);
    if (tutorialWindow) tutorialWindow->SetActive(false);
}

}  // namespace stackfort
