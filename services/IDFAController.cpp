#include "services/IDFAController.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"

namespace stackfort {

void IDFAController::Declare(Declaration<IDFAController>& d) {
    d.Field("progressBar", &IDFAController::progressBar)
        .Field("minimumSeconds", &IDFAController::minimumSeconds);
}

void IDFAController::Awake() {
    StartRoutine(LoadGameCoroutine());
}

Routine IDFAController::LoadGameCoroutine() {
    // Real time: the screen stays as long whatever the time scale.
    const double start = scene().time().unscaledTime;
    auto elapsed = [&] { return static_cast<float>(scene().time().unscaledTime - start); };
    while (elapsed() < minimumSeconds) {
        ShowProgress(minimumSeconds > 0.0f ? elapsed() / minimumSeconds : 1.0f);
        co_await NextFrame();
    }
    ShowProgress(1.0f);
    if (SceneManager* host = scene().context().host) host->LoadScene(kGameSceneIndex);
}

void IDFAController::ShowProgress(float fraction) {
    if (progressBar) progressBar->SetFillAmount(std::clamp(fraction, 0.0f, 1.0f));
}

}  // namespace stackfort
