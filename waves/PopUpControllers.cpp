#include "waves/PopUpControllers.h"

#include <string>

#include <fmt/format.h>

#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"
#include "progress/Progress.h"
#include "services/AdsController.h"
#include "waves/WaveController.h"

namespace stackfort {

void PopUpControllers::Declare(Declaration<PopUpControllers>& d) {
    d.Field("_waveController", &PopUpControllers::_waveController)
        .Required()
        .Field("_playerController", &PopUpControllers::_playerController)
        .Required()
        .Field("winPopUp", &PopUpControllers::winPopUp)
        .Field("levelArmourText", &PopUpControllers::levelArmourText)
        .Field("levelDamageText", &PopUpControllers::levelDamageText)
        .Field("levelingPopUp", &PopUpControllers::levelingPopUp)
        .Operation("ResetTimer", &PopUpControllers::ResetTimer)
        .Operation("UpdateLevelingText", &PopUpControllers::UpdateLevelingText)
        .Operation("ClaimRewardWinWindow", &PopUpControllers::ClaimRewardWinWindow)
        .Operation("CloseWinWindow", &PopUpControllers::CloseWinWindow)
        .Operation("StartCloseLevelingPopUp", &PopUpControllers::StartCloseLevelingPopUp);
}

void PopUpControllers::ResetTimer() {
    _waveController->DelayActivatePopUpWindow(kNextPopUpDelay);
}

void PopUpControllers::UpdateLevelingText() {
    const Progress progress = Progress::Of(*this);
    if (levelArmourText)
        levelArmourText->SetText(fmt::format("Level {0}", progress.Get(keys::LevelArmour)));
    if (levelDamageText)
        levelDamageText->SetText(fmt::format("Level {0}", progress.Get(keys::LevelDamage)));
}

void PopUpControllers::ClaimRewardWinWindow() {
    AdsController::ShowRewardAD(kClaimWinPlacement, &gameObject(), [this] {
        HideWinPopUp();
        _playerController->GetCoins(kWinReward);
    });
}

void PopUpControllers::CloseWinWindow() {
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseWinPlacement), &gameObject(), [this] { HideWinPopUp(); }));
}

void PopUpControllers::HideWinPopUp() {
    SetShown(winPopUp, false);
    ResetTimer();
}

// The pop-up delay stays unarmed: the next countdown request shows the next pop-up at once.
void PopUpControllers::StartCloseLevelingPopUp() {
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseLevelingPlacement), &gameObject(),
        [this] { SetShown(levelingPopUp, false); }));
}

}  // namespace stackfort
