#include "waves/PauseController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/Application.h"
#include "progress/Progress.h"
#include "services/ConsentController.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {

void PauseController::Declare(Declaration<PauseController>& d) {
    d.Field("pauseWindow", &PauseController::pauseWindow)
        .Required()
        .Field("_waveController", &PauseController::_waveController)
        .Required()
        .Field("cameraUpLayers", &PauseController::cameraUpLayers)
        .Required()
        .Field("_offscreenMarker", &PauseController::_offscreenMarker)
        .Operation("PauseGame", &PauseController::PauseGame)
        .Operation("ContinueGame", &PauseController::ContinueGame)
        .Operation("QuitGame", &PauseController::QuitGame);
}

void PauseController::PauseGame() {
    if (Progress::Of(*this).Get(keys::PrivacyPolicy) != ConsentController::kAccepted) return;
    // A window that froze the game (the lose window, the rating prompt) is answered first: the
    // pause's Continue would set the game running under it.
    if (scene().time().timeScale == 0.0f) return;
    _waveController->PauseGame();
    for (const Ref<GameObject>& layer : cameraUpLayers)
        SetShown(layer, false);
    if (_offscreenMarker) _offscreenMarker->DeactivateMarker();
    SetShown(pauseWindow, true);
}

// The wave controller resumes its countdown only while the time scale is still 0, so it goes
// first.
void PauseController::ContinueGame() {
    _waveController->ContinueGame();
    for (const Ref<GameObject>& layer : cameraUpLayers)
        SetShown(layer, true);
    if (_offscreenMarker) _offscreenMarker->ActivateMarker();
    SetShown(pauseWindow, false);
    scene().time().timeScale = 1.0f;
}

bool PauseController::IsWindowShown() const {
    return pauseWindow && pauseWindow->activeSelf();
}

void PauseController::QuitGame() {
    if (Application* application = scene().FindService<Application>()) application->Quit();
}

}  // namespace stackfort
