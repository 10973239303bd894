/*
 * Runs a loading screen as a coroutine started in Awake. Each frame it compares the elapsed time
 * and the advert layer's state, updates the bar and the hint, and yields; once both conditions
 * hold it fills the bar and loads the game scene.
 */
#include "services/IDFAController.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace stackfort {

void IDFAController::Declare(Declaration<IDFAController>& d) {
    d.Field("progressBar", &IDFAController::progressBar)
        .Field("hint", &IDFAController::hint)
        .Field("minimumSeconds", &IDFAController::minimumSeconds)
        .Min(0)
        .Field("fillWhileWaiting", &IDFAController::fillWhileWaiting)
        .Range(0, 1)
        .Field("waitingMessageAfter", &IDFAController::waitingMessageAfter)
        .Min(0)
        .Field("waitingMessage", &IDFAController::waitingMessage);
}

void IDFAController::Awake() {
    StartRoutine(LoadGameCoroutine());
}

bool IDFAController::AdsReady() const {
    // A program without an advert layer has nothing to wait for.
    const AdService* ads = scene().FindService<AdService>();
    return !ads || ads->Ready();
}

Routine IDFAController::LoadGameCoroutine() {
    // Real time: the screen stays as long whatever the time scale.
    const double start = scene().time().unscaledTime;
    auto elapsed = [&] { return static_cast<float>(scene().time().unscaledTime - start); };
    // Both conditions must hold: a layer ready at once still waits out the minimum, and a slow one
    // holds the screen past it.
    while (elapsed() < minimumSeconds || !AdsReady()) {
        // A minimum of zero is allowed, so the division is skipped and the bar counts as full.
        const float shown = minimumSeconds > 0.0f ? elapsed() / minimumSeconds : 1.0f;
        // With a minimum of 0.75 and a cap of 0.9, 0.3 seconds gives 0.4, while 1.5 seconds gives
        // 2.0, held at 0.9 until the layer is ready.
        ShowProgress(std::min(shown, AdsReady() ? 1.0f : fillWhileWaiting));
        if (!AdsReady() && elapsed() >= waitingMessageAfter) ShowWaiting();
        co_await NextFrame();
    }
    ShowProgress(1.0f);
    if (SceneManager* host = scene().context().host) host->LoadScene(kGameSceneIndex);
}

void IDFAController::ShowProgress(float fraction) {
    if (progressBar) progressBar->SetFillAmount(std::clamp(fraction, 0.0f, 1.0f));
}

void IDFAController::ShowWaiting() {
    // This is called on every waiting frame, so the text is set only when it differs.
    if (hint && hint->text() != waitingMessage) hint->SetText(waitingMessage);
}

}  // namespace stackfort
