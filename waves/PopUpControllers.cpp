/*
 * Answers the buttons of two reward pop-ups, with the outcome of each answer placed in a callback
 * handed to AdsController. The coin pop-up's callbacks share HideWinPopUp, which closes the window
 * and has the wave controller start its next delay. The upgrade pop-up's callbacks hide their
 * window without touching that delay. The level labels are refreshed separately, from saved
 * progress.
 */
#include "waves/PopUpControllers.h"

#include <string>

#include <fmt/format.h>

#include "base/LevelingPlayerBuildController.h"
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
        .Field("_levelingPlayerBuildController", &PopUpControllers::_levelingPlayerBuildController)
        .Field("winPopUp", &PopUpControllers::winPopUp)
        .Field("levelArmourText", &PopUpControllers::levelArmourText)
        .Field("levelDamageText", &PopUpControllers::levelDamageText)
        .Field("levelingPopUp", &PopUpControllers::levelingPopUp)
        .Operation("ResetTimer", &PopUpControllers::ResetTimer)
        .Operation("UpdateLevelingText", &PopUpControllers::UpdateLevelingText)
        .Operation("ClaimRewardWinWindow", &PopUpControllers::ClaimRewardWinWindow)
        .Operation("CloseWinWindow", &PopUpControllers::CloseWinWindow)
        .Operation("StsrtClaimRewardLeveling", &PopUpControllers::StsrtClaimRewardLeveling)
        .Operation("StartCloseLevelingPopUp", &PopUpControllers::StartCloseLevelingPopUp)
        .Validate(CheckLevelingPopUp);
}

// The upgrade pop-up's claim buys at the hero-upgrade building.
void PopUpControllers::CheckLevelingPopUp(const PopUpControllers& self, ValidationReport& report) {
    // StsrtClaimRewardLeveling uses this reference without a null test, so it is demanded as soon
    // as the pop-up exists; a scene without the pop-up may leave it unset.
    if (self.levelingPopUp && !self._levelingPlayerBuildController)
        report.FieldError("_levelingPlayerBuildController",
                          "the upgrade pop-up buys at the hero-upgrade building: must be set");
}

void PopUpControllers::ResetTimer() {
    // The wave controller stops a delay already running before it starts this one, so a repeated
    // call restarts the 30 s instead of adding a second timer.
    _waveController->DelayActivatePopUpWindow(kNextPopUpDelay);
}

void PopUpControllers::UpdateLevelingText() {
    const Progress progress = Progress::Of(*this);
    // The two labels are optional independently of each other. A saved level of 3 reads "Level 3".
    if (levelArmourText)
        levelArmourText->SetText(fmt::format("Level {0}", progress.Get(keys::LevelArmour)));
    if (levelDamageText)
        levelDamageText->SetText(fmt::format("Level {0}", progress.Get(keys::LevelDamage)));
}

void PopUpControllers::ClaimRewardWinWindow() {
    AdsController::ShowRewardAD(kClaimWinPlacement, &gameObject(), [this] {
        HideWinPopUp();
        // A flat 150 coins, not scaled by a multiplier as the wave controller's win window does.
        _playerController->GetCoins(kWinReward);
    });
}

void PopUpControllers::CloseWinWindow() {
    // The window stays up until the callback runs, and this path pays no coins.
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseWinPlacement), &gameObject(), [this] { HideWinPopUp(); }));
}

void PopUpControllers::HideWinPopUp() {
    SetShown(winPopUp, false);
    // The wave controller's delay has ended by the time it shows a pop-up, so without this call
    // the next one would wait for another wave countdown.
    ResetTimer();
}

void PopUpControllers::StsrtClaimRewardLeveling() {
    AdsController::ShowRewardAD(kClaimLevelingPlacement, &gameObject(), [this] {
        // Damage is bought before armour, so it has first call on the hero's coins.
        _levelingPlayerBuildController->IncreaseDamagePlayer();
        _levelingPlayerBuildController->IncreaseArmourPlayer();
        SetShown(levelingPopUp, false);
    });
}

// The pop-up delay stays unarmed: the next countdown request shows the next pop-up at once.
void PopUpControllers::StartCloseLevelingPopUp() {
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseLevelingPlacement), &gameObject(),
        [this] { SetShown(levelingPopUp, false); }));
}

}  // namespace stackfort
