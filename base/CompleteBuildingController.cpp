/*
 * Keeps a finished building's health, carries out its fall and provides the window and purchase
 * steps that buildings with a window share. Enabling fills the health, GetDamage lowers it, and
 * reaching 0 leads once to DestroyBuildings, which pays coins, brings back the construction site
 * or ends the battle, depending on side and kind. For windows, ChangeWindow decides whether a step
 * may run, and the Show methods carry it out. Purchases go through CanPay both when the button is
 * drawn and when it is pressed, and end in GrantLevel.
 */
#include "base/CompleteBuildingController.h"

#include <fmt/format.h>

#include "base/BuildController.h"
#include "hero/CameraController.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "services/AdsController.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {

void CompleteBuildingController::Declare(Declaration<CompleteBuildingController>& d) {
    d.Field("isMainBuildings", &CompleteBuildingController::isMainBuildings)
        .Field("_typeBuildings", &CompleteBuildingController::_typeBuildings)
        .Field("_movementPlayer", &CompleteBuildingController::_movementPlayer)
        .Field("_cameraController", &CompleteBuildingController::_cameraController)
        .Field("_playerController", &CompleteBuildingController::_playerController)
        .Field("_waveController", &CompleteBuildingController::_waveController)
        .Field("buildController", &CompleteBuildingController::buildController)
        .Field("_offscreenMarker", &CompleteBuildingController::_offscreenMarker)
        .Field("additiveObjects", &CompleteBuildingController::additiveObjects)
        .Field("health", &CompleteBuildingController::health)
        .Min(1)
        .Field("healthBar", &CompleteBuildingController::healthBar)
        .Field("healthText", &CompleteBuildingController::healthText)
        .Field("damageTextPlace", &CompleteBuildingController::damageTextPlace)
        .Field("rewardButtonSprite", &CompleteBuildingController::rewardButtonSprite)
        .Field("regularButtonSprite", &CompleteBuildingController::regularButtonSprite)
        .Field("tutorialWindow", &CompleteBuildingController::tutorialWindow)
        .Field("cameraUpLayer", &CompleteBuildingController::cameraUpLayer)
        .Field("explosion", &CompleteBuildingController::explosion)
        .Operation("InitializationBuild", &CompleteBuildingController::InitializationBuild)
        .Operation("GetDamage", &CompleteBuildingController::GetDamage)
        .Operation("IncreaseHealth", &CompleteBuildingController::IncreaseHealth)
        .Operation("ChangeHealthBuildingsBot",
                   &CompleteBuildingController::ChangeHealthBuildingsBot)
        .Operation("ResetHealth", &CompleteBuildingController::ResetHealth)
        .Operation("CloseTutorialWindow", &CompleteBuildingController::CloseTutorialWindow)
        .Operation("ChangeSettingsLevelingWindow",
                   &CompleteBuildingController::ChangeSettingsLevelingWindow)
        .Validate(CheckSite)
        .NameIsSaveKey();
}

// A fallen player building comes back through its site; a main building ends the battle
// through the wave controller.
void CompleteBuildingController::CheckSite(const CompleteBuildingController& self,
                                           ValidationReport& report) {
    // These are reports only; the run-time code still checks both references for null and skips
    // the steps that need them.
    if (self.IsPlayerBuilding() && !self.buildController)
        report.FieldError("buildController",
                          "a player building needs the construction site it comes back as");
    if (self.isMainBuildings && !self._waveController)
        report.FieldError("_waveController",
                          "a main building reports its hits and its fall to the wave controller");
}

PlayerController* CompleteBuildingController::FindPlayer() {
    if (!_playerController) _playerController = scene().FindObjectOfType<PlayerController>();
    return _playerController.get();
}

// Does no lookup, unlike FindPlayer, so it stays null when the scene names no hero and FindPlayer
// has not yet found one.
PlayerController* CompleteBuildingController::Hero() const {
    return _playerController.get();
}

WaveController* CompleteBuildingController::Waves() const {
    return _waveController.get();
}

OffscreenMarker* CompleteBuildingController::Marker() const {
    return _offscreenMarker.get();
}

// ---- Health ----

void CompleteBuildingController::OnEnable() {
    InitializationBuild();
}

void CompleteBuildingController::InitializationBuild() {
    for (const Ref<GameObject>& object : additiveObjects)
        SetShown(object, true);
    // The saved maximum replaces the configured one. A building configured with 100 and raised by
    // 20 has 120 stored and starts its next life at 120 of 120.
    if (IsPlayerBuilding()) {
        const auto key = keys::HealthBuilding.For(gameObject().name());
        if (progress().Has(key))
            health = progress().Get(key);
        else
            progress().Set(key, health);
    }
    healthPoints = health;
    ShowHealth();
    // Clearing the flag lets a building that was rebuilt or enabled again be destroyed once more.
    isDestroy = false;
}

void CompleteBuildingController::ShowHealth() {
    if (healthBar) {
        healthBar->SetMaxValue(static_cast<float>(health));
        healthBar->SetValue(static_cast<float>(healthPoints));
    }
    if (healthText) healthText->SetText(fmt::format("{0}", healthPoints));
}

// A hit of 8 on 5 points shows -3 for a moment, then DestroyBuildings sets 0 and shows that. Later
// hits lower the number again, but isDestroy keeps the reward, the site's return and the end of
// the battle from repeating.
void CompleteBuildingController::GetDamage(int damage) {
    healthPoints -= damage;
    ShowHealth();
    if (isMainBuildings && _waveController) _waveController->DefendMainBuild(_typeBuildings);
    if (healthPoints <= 0 && !isDestroy) DestroyBuildings();
}

void CompleteBuildingController::IncreaseHealth(int healthUp) {
    health += healthUp;
    healthPoints = health;
    ShowHealth();
    // Only the maximum is saved, so damage taken does not outlast the next enable.
    if (IsPlayerBuilding()) progress().Set(keys::HealthBuilding.For(gameObject().name()), health);
}

// The maximum itself is replaced, so an enemy building enabled again starts from newHealth and not
// from its configured value.
void CompleteBuildingController::ChangeHealthBuildingsBot(int newHealth) {
    health = newHealth;
    healthPoints = newHealth;
    ShowHealth();
}

void CompleteBuildingController::ResetHealth() {
    healthPoints = health;
    ShowHealth();
}

// ---- Destruction ----

void CompleteBuildingController::DestroyBuildings() {
    // Set first, so that a hit arriving during the steps below cannot start a second destruction.
    isDestroy = true;
    healthPoints = 0;
    ShowHealth();
    if (explosion)
        scene().Instantiate(*explosion, transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    gameObject().SetActive(false);
    // An enemy plain building pays coins, and an enemy main building wins the battle without them.
    // A player building returns its site, and a main one then also calls KillPlayer.
    if (!IsPlayerBuilding() && !isMainBuildings && _playerController)
        _playerController->GetCoins(kDestructionReward);
    if (IsPlayerBuilding()) ReturnSite();
    if (!isMainBuildings || !_waveController) return;
    if (IsPlayerBuilding())
        _waveController->KillPlayer();
    else
        _waveController->Win();
}

// The keys use the site's object name, not this building's. Both must be stored before the site is
// activated, because its OnEnable reads them; otherwise it would load kBuilt and swap the building
// straight back in.
void CompleteBuildingController::ReturnSite() {
    if (!buildController) return;
    const std::string& site = buildController->gameObject().name();
    progress().Set(keys::SiteState.For(site), BuildController::kDestroyed);
    progress().Set(keys::SiteDelivered.For(site), 0);
    buildController->gameObject().SetActive(true);
}

// ---- Windows ----

void CompleteBuildingController::CloseTutorialWindow() {
    // ChangeWindow tests only whether this key exists, so closing the window here also lets the
    // next zone call through, even if no call was recorded before.
    progress().Set(keys::FirstOpen.For(gameObject().name()), 1);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(true);
    if (tutorialWindow) tutorialWindow->SetActive(false);
    // Without this the counters and the marker stayed hidden until the hero next walked out of
    // this building's window zone.
    ShowAfterClose();
}

void CompleteBuildingController::ChangeWindow(bool isOpen, const Ref<GameObject>& window,
                                              const std::function<void()>& open,
                                              const std::function<void()>& close,
                                              bool closeThroughInterstitial) {
    const auto firstOpen = keys::FirstOpen.For(gameObject().name());
    if (!progress().Has(firstOpen)) {
        progress().Set(firstOpen, 0);
        return;
    }
    // The window's own active flag prevents repeated steps: opening an open window or closing a
    // closed one does nothing. Without a window, shown is false, so the close step never runs.
    const bool shown = window && window->activeSelf();
    if (isOpen) {
        if (!shown && open) open();
        return;
    }
    if (!shown || !close) return;
    // The close step is handed to the advert routine instead of being called here, so the window
    // can still be open when this method returns.
    if (closeThroughInterstitial)
        StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
            std::string(kCloseWindowPlacement), &gameObject(), close));
    else
        close();
}

void CompleteBuildingController::ChangeWindow(bool isOpen, const Ref<GameObject>& window,
                                              const std::function<void(bool open)>& step) {
    // Both lambdas copy step because the close one may run after this call has returned, when the
    // caller's function object may be gone. The default for closeThroughInterstitial applies, so
    // closing goes by way of the advert.
    ChangeWindow(
        isOpen, window, [step] { step(true); }, [step] { step(false); });
}

void CompleteBuildingController::ShowAfterClose(bool withCameraUpLayer) {
    if (withCameraUpLayer) SetShown(cameraUpLayer, true);
    if (_offscreenMarker) _offscreenMarker->gameObject().SetActive(true);
}

void CompleteBuildingController::ShowPlainWindow(const Ref<GameObject>& window, bool isOpen,
                                                 bool withCameraUpLayer) {
    if (!isOpen) ShowAfterClose(withCameraUpLayer);
    SetShown(window, isOpen);
}

void CompleteBuildingController::ShowLevelingWindow(const Ref<GameObject>& window, bool isOpen) {
    // The pickaxe and the covered interface come back at once, while the camera and the hero's
    // rotation are left to the routine started below.
    if (!isOpen) {
        if (_playerController) _playerController->EnablePickaxe();
        ShowAfterClose();
    }
    ChangeSettingsLevelingWindow(isOpen);
    SetShown(window, isOpen);
}

void CompleteBuildingController::ChangeSettingsLevelingWindow(bool isWindowOpen) {
    // Stopping the pending routine makes the last request win: an open followed by a close in the
    // same frame leaves only the close to run.
    if (changeSettingLevelingWindowCoroutine) StopRoutine(changeSettingLevelingWindowCoroutine);
    changeSettingLevelingWindowCoroutine =
        StartRoutine(ChangeSettingsLevelingWindowCoroutine(isWindowOpen));
}

Routine CompleteBuildingController::ChangeSettingsLevelingWindowCoroutine(bool isWindowOpen) {
    // The stick is read at the end of the frame, after the frame's other updates, and not at the
    // moment the window changes.
    co_await EndOfFrame();
    if (!_movementPlayer) co_return;
    const glm::vec2 move = _movementPlayer->MoveVector();
    if (move.x == 0.0f && move.y == 0.0f) {
        if (isWindowOpen) {
            if (_playerController) _playerController->EnableWeapons();
            if (_cameraController) _cameraController->StartApproximation();
            _movementPlayer->StartRotation();
        } else {
            if (_cameraController) _cameraController->ResetCamera();
            _movementPlayer->StopRotation();
        }
    } else if (move.x != 0.0f && move.y != 0.0f && isWindowOpen) {
        // Tries again by starting a new routine, which waits for another end of frame. A stick at
        // (0.6, 0.8) keeps an opening waiting, and (0, 0) lets the pose begin.
        ChangeSettingsLevelingWindow(true);
    }
}

// ---- Upgrade button and purchase ----

void CompleteBuildingController::ChangeButtonVisual(
    const Ref<GameObject>& textAD, const Ref<GameObject>& textCoin, const Ref<UiImage>& button,
    const std::string& sprite, bool isActivateTextCoin, bool isActivateTextAD) {
    if (button) button->SetSprite(sprite);
    SetShown(textCoin, isActivateTextCoin);
    SetShown(textAD, isActivateTextAD);
}

void CompleteBuildingController::ShowPayOrWatch(int cost, const Ref<UiText>& costText,
                                                const Ref<GameObject>& textAD,
                                                const Ref<GameObject>& textCoin,
                                                const Ref<UiImage>& button, bool isTopLevel) {
    // Also shows the button again when a building is no longer at its top level or when another
    // one shares the button.
    if (button) button->gameObject().SetActive(!isTopLevel);
    // Checked before the price, or a hero short of coins would be offered an advert for a level
    // that does not exist.
    if (isTopLevel) {
        if (costText) costText->SetText(std::string(kTopLevelText));
        ChangeButtonVisual(textAD, textCoin, button, regularButtonSprite, true, false);
        return;
    }
    if (!CanPay(cost)) {
        ChangeButtonVisual(textAD, textCoin, button, rewardButtonSprite, false, true);
        return;
    }
    if (costText) costText->SetText(fmt::format("{0}", cost));
    ChangeButtonVisual(textAD, textCoin, button, regularButtonSprite, true, false);
}

// Having exactly the cost is enough: 50 coins pay for 50. Without a hero the answer is no, which
// gives the advert look.
bool CompleteBuildingController::CanPay(int cost) const {
    return _playerController && _playerController->CurrentMoney() >= cost;
}

void CompleteBuildingController::BuyUpgrade(int& cost, int costInterval, std::string_view placement,
                                            const std::function<void()>& grant, bool isTopLevel) {
    if (!_playerController || isTopLevel) return;
    if (!CanPay(cost)) {
        // The callback holds its own copy of grant, since it can run after this call has ended. It
        // does not touch cost, so the next level keeps the same price.
        AdsController::ShowRewardAD(placement, &gameObject(), [this, grant] { GrantLevel(grant); });
        return;
    }
    PlayerController& hero = *_playerController;
    hero.SetCurrentMoney(hero.CurrentMoney() - cost);
    // cost refers to the caller's variable and is raised before grant runs, so the texts refreshed
    // there show the next price. With 120 coins, a cost of 100 and an interval of 50, the hero
    // keeps 20 and the cost becomes 150.
    cost += costInterval;
    GrantLevel(grant);
}

void CompleteBuildingController::GrantLevel(const std::function<void()>& grant) {
    if (grant) grant();
    // Runs after grant and after any payment, so the hero's counters show the final amounts.
    if (_playerController) _playerController->UpdateText();
}

}  // namespace stackfort
