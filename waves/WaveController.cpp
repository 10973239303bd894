#include "waves/WaveController.h"

#include <algorithm>

#include <fmt/format.h>

#include "army/BarracksController.h"
#include "army/BotController.h"
#include "base/BuildController.h"
#include "base/CompleteBuildingController.h"
#include "hero/DynamicJoysctick.h"
#include "hero/MovementPlayer.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "services/AdsController.h"
#include "services/AppEvents.h"
#include "services/RateUsController.h"
#include "ui/OffscreenMarker.h"
#include "ui/SoundManager.h"
#include "waves/PauseController.h"
#include "waves/PopUpControllers.h"

namespace stackfort {
namespace {

constexpr float kCountdownSeconds = 30.0f;
constexpr float kHideWaveTriggerBelow = 50.0f;
constexpr float kBackupOfferBelow = 10.0f;
constexpr float kWaveBannerSeconds = 2.0f;
constexpr float kLoseWindowDelay = 2.0f;
constexpr float kFirstPopUpDelay = 30.0f;
constexpr float kBannerDelay = 2.0f;
constexpr int kKillingBlow = 10000;
constexpr float kBaseResetDelay = 5.0f;
constexpr float kWinWindowDelay = 3.0f;
constexpr float kTeleportDelay = 3.0f;
constexpr float kTeleportSettle = 1.0f;
// The rating prompt follows the teleport of a first won wave only.
constexpr int kRateUsWave = 2;
constexpr int kFirstMultiplier = 3;
constexpr int kMultiplierStep = 2;
constexpr int kMultiplierBelow = 8;
constexpr const char* kLevelName = "01_name";
constexpr int kLevelLoop = 1;

bool IsShown(const Ref<GameObject>& object) {
    return object && object->activeSelf();
}

void Append(std::vector<Ref<BotController>>& list, BotController& unit) {
    list.emplace_back(&unit);
}

// True when the unit was there.
bool RemoveFirst(std::vector<Ref<BotController>>& list, BotController& unit) {
    auto found = std::find(list.begin(), list.end(), &unit);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

// Runs `command` on every unit of a copy of `list`: a unit that dies may take itself out of the
// list being walked.
template <class Command>
void ForEachUnit(const std::vector<Ref<BotController>>& list, Command command) {
    const std::vector<Ref<BotController>> units = list;
    for (const Ref<BotController>& unit : units) {
        if (unit) command(*unit);
    }
}

}  // namespace

void WaveController::Declare(Declaration<WaveController>& d) {
    d.Field("_playerController", &WaveController::_playerController)
        .Field("_offscreenMarker", &WaveController::_offscreenMarker)
        .Field("pointTeleport", &WaveController::pointTeleport)
        .Field("anotherBuildingsEnemy", &WaveController::anotherBuildingsEnemy)
        .Field("secondTurret", &WaveController::secondTurret)
        .Field("newBuilginsEnemy", &WaveController::newBuilginsEnemy)
        .Field("waveTrigger", &WaveController::waveTrigger)
        .Field("allBarracksPlayer", &WaveController::allBarracksPlayer)
        .Required()
        .Field("buildControllersBarracks", &WaveController::buildControllersBarracks)
        .Required()
        .Field("buildControllersBomb", &WaveController::buildControllersBomb)
        .Field("barracksControllers", &WaveController::barracksControllers)
        .Required()
        .Field("fence", &WaveController::fence)
        .Field("callForBackupWindow", &WaveController::callForBackupWindow)
        .Field("notification1Wave", &WaveController::notification1Wave)
        .Field("notification2Wave", &WaveController::notification2Wave)
        .Field("notificationWinWindow", &WaveController::notificationWinWindow)
        .Field("winWindow", &WaveController::winWindow)
        .Field("backRewardObejct", &WaveController::backRewardObejct)
        .Field("backNoRewardObejct", &WaveController::backNoRewardObejct)
        .Field("loseWindow", &WaveController::loseWindow)
        .Field("icon", &WaveController::icon)
        .Field("multiplierWinWindow", &WaveController::multiplierWinWindow)
        .Field("countWaveText", &WaveController::countWaveText)
        .Field("timerText", &WaveController::timerText)
        .Field("unlockedText", &WaveController::unlockedText)
        .Field("unlockedDescriptions", &WaveController::unlockedDescriptions)
        .Field("unlockedIcon", &WaveController::unlockedIcon)
        .Field("cameraUpLayerHp", &WaveController::cameraUpLayerHp)
        .Field("_pauseController", &WaveController::_pauseController)
        .Field("popUpWindows", &WaveController::popUpWindows)
        .Field("_popUpControllers", &WaveController::_popUpControllers)
        .Operation("PauseGame", &WaveController::PauseGame)
        .Operation("ContinueGame", &WaveController::ContinueGame)
        .Operation("ChangeFrameRate", &WaveController::ChangeFrameRate)
        .Operation("EnableBanner", &WaveController::EnableBanner)
        .Operation("Lose", &WaveController::Lose)
        .Operation("KillPlayer", &WaveController::KillPlayer)
        .Operation("Win", &WaveController::Win)
        .Operation("Revive", &WaveController::Revive)
        .Operation("Restart", &WaveController::Restart)
        .Operation("ClaimRewardWinWindow", &WaveController::ClaimRewardWinWindow)
        .Operation("CloseWinWindow", &WaveController::CloseWinWindow)
        .Operation("ChangeMultiplier", &WaveController::ChangeMultiplier)
        .Operation("ChangeStateTeleport", &WaveController::ChangeStateTeleport)
        .Operation("TeleportHero", &WaveController::TeleportHero)
        .Operation("EnableNewBarrackPlayer", &WaveController::EnableNewBarrackPlayer)
        .Operation("EnableNewBarrackEnemy", &WaveController::EnableNewBarrackEnemy)
        .Operation("DelayActivatePopUpWindow", &WaveController::DelayActivatePopUpWindow)
        .Validate(CheckBarracksLists)
        .Validate(CheckUnlockLists);
}

// Each wave shows one more enemy building and, once the countdown has run, restores the barracks
// of the same index with its site (barracks 0 stands from the start and has no site here).
void WaveController::CheckBarracksLists(const WaveController& waves, ValidationReport& report) {
    const size_t buildings = waves.newBuilginsEnemy.size();
    const size_t barracks = waves.allBarracksPlayer.size();
    const size_t sites = waves.buildControllersBarracks.size();
    if (buildings > 1 && barracks < buildings) {
        report.FieldError("allBarracksPlayer",
                          fmt::format("must list a barracks for each of the {} entries of "
                                      "newBuilginsEnemy, not {}",
                                      buildings, barracks));
    }
    if (barracks > 0 && sites != barracks - 1) {
        report.FieldError("buildControllersBarracks",
                          fmt::format("must list a site for each barracks of allBarracksPlayer "
                                      "after the first ({}), not {}",
                                      barracks - 1, sites));
    }
}

// Entry i of both lists is what winning wave i + 1 unlocks.
void WaveController::CheckUnlockLists(const WaveController& waves, ValidationReport& report) {
    if (waves.unlockedIcon.size() < waves.unlockedDescriptions.size()) {
        report.FieldError(
            "unlockedIcon",
            fmt::format("must name an icon for each of the {} unlockedDescriptions, "
                        "not {}",
                        waves.unlockedDescriptions.size(), waves.unlockedIcon.size()));
    }
}

std::string WaveController::CountdownText(float secondsLeft) {
    return fmt::format("Next Wave {:.1f}", secondsLeft);
}

std::string WaveController::LevelText(int wave) {
    return fmt::format("Level {0}", wave);
}

std::string WaveController::ClaimText(int multiplier) {
    return fmt::format("Claim x{0} {1} <sprite=0>", multiplier, multiplier * kWinReward);
}

// ---- Start-up and enemy base ----

void WaveController::Start() {
    Initialization();
}

void WaveController::Initialization() {
    Invoke(&WaveController::EnableBanner, kBannerDelay);
    Invoke(&WaveController::ChangeFrameRate, kBannerDelay);
    _movementPlayer = scene().FindObjectOfType<MovementPlayer>();
    _rateUsController = scene().FindObjectOfType<RateUsController>();
    _soundManager = scene().FindObjectOfType<SoundManager>();
    isActivateBackupWindow = false;
    multiplier = kFirstMultiplier;
    isActivatePopUp = false;

    SavedRecord(progress()).Field(keys::NumberWave, numberWave).LoadOrCreate();
    // A first run saves 1 but reports attempt 0 until the scene is next loaded.
    if (progress().Has(keys::AllAttempts))
        allAttempts = progress().Get(keys::AllAttempts);
    else
        progress().Set(keys::AllAttempts, 1);
    if (!progress().Has(keys::NoInter)) progress().Set(keys::NoInter, 1);

    ChangeCapacityEnemy();
    if (countWaveText) countWaveText->SetText(LevelText(numberWave));
    InitializationBase();
    ChangeHPEnemyBuilginds();
}

void WaveController::ChangeHPEnemyBuilginds() {
    for (const Ref<GameObject>& building : anotherBuildingsEnemy) {
        if (!building) continue;
        if (auto* controller = building->GetComponent<CompleteBuildingController>())
            controller->ChangeHealthBuildingsBot(EnemyBuildingsHealth());
    }
}

// The enemy barracks' table entry for the wave; a barracks not shown yet takes it when enabled.
void WaveController::ChangeCapacityEnemy() {
    for (const Ref<GameObject>& building : newBuilginsEnemy) {
        if (!building) continue;
        if (auto* barracks = building->GetComponent<BarracksController>())
            barracks->SetCapacity(numberWave);
    }
}

void WaveController::InitializationBase() {
    const int count = std::min(static_cast<int>(newBuilginsEnemy.size()), numberWave);
    const bool barracksRestored = progress().Get(keys::IsActiveWave) == 1;
    for (int index = 0; index < count; ++index) {
        anotherBuildingsEnemy.push_back(newBuilginsEnemy[index]);
        // Once per index: every operation on the list sets absolute values, so repeats are
        // harmless.
        if (numberWave > 3) anotherBuildingsEnemy.push_back(secondTurret);
        SetShown(newBuilginsEnemy[index], true);
        if (index == 0 || !barracksRestored) continue;
        // A loaded scene has both (its declaration checks the lists); one built in code may not.
        if (index >= static_cast<int>(allBarracksPlayer.size()) ||
            index > static_cast<int>(buildControllersBarracks.size()))
            continue;
        if (_playerController)
            _playerController->BuildControllers().push_back(buildControllersBarracks[index - 1]);
        SetShown(allBarracksPlayer[index], true);
    }
}

// ---- Countdown ----

void WaveController::StartTimerWave(bool isNeedBreak, float breakTime) {
    if (isStartTimer) return;
    // It would stop every routine, the pending lose window's too; the revive starts it instead.
    if (isLost) {
        isCountdownDue = true;
        return;
    }
    if (!isStartLevel) {
        isStartLevel = true;
        AppEvents::LevelStartEvent(scene(), progress().Get(keys::NumberWave), kLevelName,
                                   allAttempts, kLevelLoop);
    }
    StopAllRoutines();
    SetTrainingFactor(BarracksController::kCountdownTrainingFactor);
    startTimerCoroutine =
        StartRoutine(StartTimerCoroutine(kCountdownSeconds, isNeedBreak, breakTime));
    if (isActivatePopUp) {
        DelayActivatePopUpWindow(timerDelayPopUp);
    } else {
        DelayActivatePopUpWindow(kFirstPopUpDelay);
        isActivatePopUp = true;
    }
}

Routine WaveController::StartTimerCoroutine(float time, bool isNeedBreak, float breakTime) {
    if (!isStartWave) {
        SetShown(fence, false);
        SetShown(waveTrigger, true);
    }
    SetShown(notification2Wave, false);
    timer = time;
    timerBreak = breakTime;
    isStartTimer = true;
    SetTimerLabelShown(false);
    progress().Set(keys::IsActiveWave, 1);

    if (isNeedBreak) {
        while (timerBreak > 0.0f) {
            timerBreak -= scene().time().deltaTime;
            co_await NextFrame();
        }
    }
    SetTimerLabelShown(true);
    while (timer > 0.0f) {
        if (timer < kBackupOfferBelow) ShowBackupOfferOnce();
        timer -= scene().time().deltaTime;
        if (timerText) timerText->SetText(CountdownText(timer));
        co_await NextFrame();
        // The damage zone comes down on the countdown's first frame, not in the call that
        // raised it, so the physics steps of that frame still see it.
        if (timer < kHideWaveTriggerBelow && IsShown(waveTrigger)) SetShown(waveTrigger, false);
    }
    isActivateBackupWindow = false;
    isStartTimer = false;
    SetTimerLabelShown(false);
    StartWave();
    if (_soundManager) _soundManager->PlaySound(_soundManager->StartWaveSound());
    StartRoutine(NotificationCoroutine());
}

void WaveController::ShowBackupOfferOnce() {
    if (IsShown(callForBackupWindow) || isActivateBackupWindow) return;
    if (numberWave == 1) progress().Set(keys::NoInter, 0);
    isActivateBackupWindow = true;
    // The backup offer refreshes its texts (UpdateText) here once it exists.
    SetShown(callForBackupWindow, true);
}

Routine WaveController::NotificationCoroutine() {
    SetShown(notification1Wave, true);
    SetShown(notification2Wave, true);
    co_await Wait(kWaveBannerSeconds);
    SetShown(notification1Wave, false);
}

void WaveController::SetTimerLabelShown(bool shown) {
    if (timerText) timerText->gameObject().SetActive(shown);
}

// ---- Wave start and end ----

void WaveController::StartWave() {
    isStartWave = true;
    SetTrainingFactor(BarracksController::kWaveTrainingFactor);
    ForEachUnit(activeUnits, [](BotController& unit) { unit.MoveToBase(); });
    ForEachUnit(activeUnits, [](BotController& unit) { unit.SetIsDefendBase(false); });
    AddAttackPlayerUnits();
}

void WaveController::SetTrainingFactor(float factor) {
    for (const Ref<BarracksController>& barracks : barracksControllers) {
        if (barracks) barracks->SetMultiplierCooldown(factor);
    }
}

// The enemy army is gone at once (its barracks train it anew); the player's goes back home.
void WaveController::EndWave() {
    isStartWave = false;
    SetShown(notification2Wave, false);
    ForEachUnit(allEnemyUnits, [](BotController& unit) { unit.DieInstantly(); });
    for (const Ref<BotController>& unit : allEnemyUnits) {
        if (unit) RemoveFirst(activeUnits, *unit);
    }
    allEnemyUnits.clear();
    ForEachUnit(allPlayerUnits, [](BotController& unit) { unit.TeleportOnPointBase(); });
}

void WaveController::AddAttackPlayerUnits() {
    attackPlayerUnits.insert(attackPlayerUnits.end(), activePlayerUnits.begin(),
                             activePlayerUnits.end());
}

// ---- Registries ----

void WaveController::AddAllUnits(BotController& bot, TypeBot typeBot) {
    if (typeBot == TypeBot::Enemy) Append(allEnemyUnits, bot);
    if (typeBot == TypeBot::Player) Append(allPlayerUnits, bot);
}

// Only a unit that dies in battle leaves its side's list one by one, so these removals count the
// fallen without a look at the scene.
void WaveController::RemoveUnit(BotController& bot, TypeBot typeBot) {
    const bool enemy = typeBot == TypeBot::Enemy;
    if (!enemy && typeBot != TypeBot::Player) return;
    if (RemoveFirst(enemy ? allEnemyUnits : allPlayerUnits, bot))
        ++fallenUnits[static_cast<int>(typeBot)];
}

void WaveController::AddActiveUnit(BotController& bot) {
    Append(activeUnits, bot);
}

void WaveController::AddActivePlayerUnit(BotController& bot) {
    Append(activePlayerUnits, bot);
}

void WaveController::RemoveActiveUnit(BotController& bot) {
    RemoveFirst(activeUnits, bot);
}

void WaveController::RemoveActivePlayerUnit(BotController& bot) {
    RemoveFirst(activePlayerUnits, bot);
    RemoveFirst(attackPlayerUnits, bot);
    if (attackPlayerUnits.empty()) StartTimerWave(false, 0.0f);
}

// ---- Defence ----

void WaveController::DefendMainBuild(TypeBuildings typeBuildings) {
    if (typeBuildings == TypeBuildings::Enemy)
        ForEachUnit(allEnemyUnits, [](BotController& unit) { unit.DefendMainBuild(); });
    if (typeBuildings == TypeBuildings::Player)
        ForEachUnit(allPlayerUnits, [](BotController& unit) { unit.DefendMainBuild(); });
    ++defenceCalls[static_cast<int>(typeBuildings)];
}

// ---- Victory ----

void WaveController::Win() {
    // The defeat stands (a shot in flight may still bring the enemy's main building down): no
    // reward, and the lose window must not lose its routine to the win's countdown.
    if (isLost) {
        isWinRefused = true;
        return;
    }
    // The event reports the wave that was won, before the numbers move on.
    AppEvents::LevelFinishEvent(scene(), numberWave, kLevelName, allAttempts, kLevelLoop, "Win");
    if (_soundManager) _soundManager->PlaySound(_soundManager->WinSound());
    EndWave();
    isActivateDelayPopUp = false;
    isActivateBackupWindow = false;
    isStartLevel = false;
    isStartTimer = false;
    attackPlayerUnits.clear();
    allAttempts += 1;
    numberWave += 1;
    progress().Set(keys::AllAttempts, allAttempts);
    progress().Set(keys::NumberWave, numberWave);
    // It stops every routine of this component, so the win's own routines start after it.
    StartTimerWave(false, 0.0f);
    EnableNewBarrackPlayer();
    EnableNewBarrackEnemy();
    if (countWaveText) countWaveText->SetText(LevelText(numberWave));
    ChangeCapacityEnemy();
    StartRoutine(ResetBaseCoroutine());
    StartRoutine(WinWindowCoroutine());
    if (isNeedTeleport) TeleportHero();
}

void WaveController::EnableNewBarrackPlayer() {
    // Barracks 0 stands from the start; barracks n - 1 comes with wave n.
    if (numberWave < 2 || static_cast<int>(allBarracksPlayer.size()) < numberWave) return;
    progress().Set(keys::TutorialEnd, 0);  // the guidance leads to the new site
    SetShown(allBarracksPlayer[numberWave - 1], true);
    if (_offscreenMarker) _offscreenMarker->ActivateMarker();
    if (!_playerController) return;
    _playerController->BuildControllers().push_back(buildControllersBarracks[numberWave - 2]);
    _playerController->ChangeMark();
}

void WaveController::EnableNewBarrackEnemy() {
    StartRoutine(EnableNewBarrackEnemyCoroutine());
}

// Started before the base reset, with the same wait, so the new building is in the list the
// reset raises to the new wave's health.
Routine WaveController::EnableNewBarrackEnemyCoroutine() {
    co_await Wait(kBaseResetDelay);
    // Up to and including the list's last building, which the start-up of its wave shows too.
    if (numberWave < 1 || numberWave > static_cast<int>(newBuilginsEnemy.size())) co_return;
    if (numberWave > 3) anotherBuildingsEnemy.push_back(secondTurret);
    anotherBuildingsEnemy.push_back(newBuilginsEnemy[numberWave - 1]);
    SetShown(newBuilginsEnemy[numberWave - 1], true);
}

// Health first, so the buildings that come back are enabled at the new wave's strength.
Routine WaveController::ResetBaseCoroutine() {
    co_await Wait(kBaseResetDelay);
    ResetBarracksPlayer();
    ChangeHPEnemyBuilginds();
    for (const Ref<GameObject>& building : anotherBuildingsEnemy)
        SetShown(building, true);
    for (const Ref<GameObject>& building : anotherBuildingsEnemy) {
        if (!building) continue;
        if (auto* controller = building->GetComponent<CompleteBuildingController>())
            controller->ResetHealth();
    }
}

void WaveController::ResetBarracksPlayer() {
    if (progress().Get(keys::IsActiveWave) != 1) return;
    const int count = std::min({static_cast<int>(newBuilginsEnemy.size()), numberWave,
                                static_cast<int>(allBarracksPlayer.size())});
    for (int index = 1; index < count; ++index)
        SetShown(allBarracksPlayer[index], true);
}

// ---- Win window ----

Routine WaveController::WinWindowCoroutine() {
    SetShown(notificationWinWindow, true);
    co_await Wait(kWinWindowDelay);
    EnableUnlockedObjects();
    SetShown(notificationWinWindow, false);
    for (const Ref<UiText>& label : multiplierWinWindow) {
        if (label) label->SetText(ClaimText(multiplier));
    }
    SetShown(winWindow, true);
    SetShown(cameraUpLayerHp, false);
}

void WaveController::EnableUnlockedObjects() {
    const int index = numberWave - 2;
    const bool unlocked = index >= 0 && index < static_cast<int>(unlockedDescriptions.size());
    SetShown(backRewardObejct, unlocked);
    SetShown(backNoRewardObejct, !unlocked);
    if (!unlocked) return;
    if (unlockedText) {
        unlockedText->gameObject().SetActive(true);
        unlockedText->SetText(unlockedDescriptions[index]);
    }
    if (icon) {
        icon->gameObject().SetActive(true);
        icon->SetSprite(unlockedIcon[index]);
    }
}

void WaveController::ClaimRewardWinWindow() {
    AdsController::ShowRewardAD(fmt::format("claim_reward_win_x{0}", multiplier), &gameObject(),
                                [this] { ClaimReward(true); });
}

void WaveController::CloseWinWindow() {
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseWinPlacement), &gameObject(), [this] { ClaimReward(false); }));
}

void WaveController::ClaimReward(bool isAD) {
    SetShown(winWindow, false);
    SetShown(cameraUpLayerHp, true);
    if (_playerController) _playerController->GetCoins(isAD ? multiplier * kWinReward : kWinReward);
    ChangeMultiplier();
}

void WaveController::ChangeMultiplier() {
    multiplier = multiplier + kMultiplierStep < kMultiplierBelow ? multiplier + kMultiplierStep
                                                                 : kFirstMultiplier;
}

// ---- Teleport ----

void WaveController::ChangeStateTeleport(bool isNeed) {
    isNeedTeleport = isNeed;
}

void WaveController::TeleportHero() {
    StartRoutine(TeleportCoroutine());
}

Routine WaveController::TeleportCoroutine() {
    co_await Wait(kTeleportDelay);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(false);
    if (_playerController && pointTeleport)
        _playerController->transform().SetPosition(pointTeleport->transform().position());
    co_await Wait(kTeleportSettle);
    if (_movementPlayer) _movementPlayer->SetIsCanMove(true);
    if (numberWave == kRateUsWave && _rateUsController) _rateUsController->ShowWindowRateUs();
}

// ---- Pauses ----

void WaveController::OnApplicationFocus(bool hasFocus) {
    isPaused = !hasFocus;
}

void WaveController::OnApplicationPause(bool paused) {
    isPaused = paused;
    if (IsPauseWindowDue() && _pauseController) _pauseController->PauseGame();
    // In every case the stick lets go, so the hero stops.
    if (auto* joystick = scene().FindObjectOfType<DynamicJoysctick>()) joystick->Release();
}

std::string_view WaveController::ShownWindow() const {
    if (IsShown(loseWindow)) return "lose";
    if (IsShown(winWindow)) return "win";
    if (_pauseController && _pauseController->IsWindowShown()) return "pause";
    return {};
}

bool WaveController::IsPauseWindowDue() const {
    // An advert that takes the application to the background must not end in the pause window.
    return isPaused && !AdsController::IsShowAD(scene());
}

void WaveController::PauseGame() {
    StopRoutine(startTimerCoroutine);
    timeWhenPaused = timer;
    timeWhenPausedBreak = timerBreak;
    scene().time().timeScale = 0.0f;
}

void WaveController::ContinueGame() {
    // A countdown the defeat stopped waits for the revive.
    if (isStartTimer && !isLost && scene().time().timeScale == 0.0f) {
        isStartTimer = false;
        startTimerCoroutine = StartRoutine(StartTimerCoroutine(timeWhenPaused, true, timerBreak));
    }
    if (isActivateDelayPopUp) DelayActivatePopUpWindow(timerDelayPopUp);
}

void WaveController::ChangeFrameRate() {
    scene().time().vSyncCount = 0;
    scene().time().targetFrameRate = 60;
}

void WaveController::EnableBanner() {
    AdsController::ShowBannerAD(scene());
}

// ---- Defeat ----

void WaveController::Lose() {
    isLost = true;
    if (_soundManager) _soundManager->PlaySound(_soundManager->DeathHeroSound());
    isStartLevel = false;
    ForEachUnit(allPlayerUnits, [](BotController& unit) { unit.DieInstantly(); });
    for (const Ref<BotController>& unit : allPlayerUnits) {
        if (unit) RemoveFirst(activeUnits, *unit);
    }
    allPlayerUnits.clear();
    activePlayerUnits.clear();
    attackPlayerUnits.clear();
    // isStartTimer keeps its value: a revive resumes this countdown (ResumeAfterRevive).
    StopRoutine(startTimerCoroutine);
    SetTimerLabelShown(false);
    StartRoutine(LoseWindowCoroutine());
}

Routine WaveController::LoseWindowCoroutine() {
    co_await Wait(kLoseWindowDelay);
    scene().time().timeScale = 0.0f;
    SetShown(loseWindow, true);
}

void WaveController::KillPlayer() {
    if (_playerController) _playerController->GetDamage(kKillingBlow);
}

// ---- Revive and restart ----

void WaveController::Revive() {
    AdsController::ShowRewardAD(kRevivePlacement, &gameObject(), [this] { RewardRevive(); });
}

void WaveController::RewardRevive() {
    scene().time().timeScale = 1.0f;
    SetShown(loseWindow, false);
    AddAttackPlayerUnits();
    if (_playerController) _playerController->Revive();
    isLost = false;
    if (isWinRefused) RaiseFallenMainBuildings();
    isWinRefused = false;
    ResumeAfterRevive();
}

// A main building that fell while the defeat stood won nothing; left down, the wave could never
// be won.
void WaveController::RaiseFallenMainBuildings() {
    for (const Ref<GameObject>& building : anotherBuildingsEnemy) {
        if (!building || building->activeSelf()) continue;
        auto* controller = building->GetComponent<CompleteBuildingController>();
        if (!controller || !controller->IsMainBuildings()) continue;
        building->SetActive(true);
        controller->ResetHealth();
    }
}

// The defeat stopped the countdown but kept its flag, which turns every later request away: the
// countdown goes on from where it stood, as after a pause, rather than starting over (a death
// must not buy time, reopen the level or re-arm the pop-ups). A wave that is left without
// attackers gets its countdown, as when the squad is wiped out, and so does a countdown asked
// for while the defeat stood (a barracks finished in those seconds) when no wave goes on.
void WaveController::ResumeAfterRevive() {
    const bool countdownDue = isCountdownDue;
    isCountdownDue = false;
    if (isStartTimer) {
        StopRoutine(startTimerCoroutine);
        startTimerCoroutine = StartRoutine(StartTimerCoroutine(timer, false, 0.0f));
    } else if (isStartWave ? attackPlayerUnits.empty() : countdownDue) {
        StartTimerWave(false, 0.0f);
    }
}

void WaveController::Restart() {
    scene().time().timeScale = 1.0f;
    AppEvents::LevelFinishEvent(scene(), numberWave, kLevelName, allAttempts, kLevelLoop, "Lose");
    allAttempts += 1;
    progress().Set(keys::AllAttempts, allAttempts);
    // Everything is in the save already, so the same wave starts again.
    if (SceneManager* host = scene().context().host) host->ReloadActiveScene();
}

// ---- Pop-up delay ----

void WaveController::DelayActivatePopUpWindow(float delay) {
    StopRoutine(delayActivateBackUpWindowCoroutine);
    delayActivateBackUpWindowCoroutine = StartRoutine(DelayActivatePopUpWindowCoroutine(delay));
}

Routine WaveController::DelayActivatePopUpWindowCoroutine(float delay) {
    isActivateDelayPopUp = true;
    timerDelayPopUp = delay;
    ResetPopUps();
    while (timerDelayPopUp > 0.0f) {
        timerDelayPopUp -= scene().time().deltaTime;
        co_await NextFrame();
    }
    isActivateDelayPopUp = false;
    ActivateRandomPopUp();
}

void WaveController::ResetPopUps() {
    if (!popUpWindowsTemp.empty()) return;
    for (size_t index = 0; index < popUpWindows.size(); ++index) {
        // An entry left unset keeps a pop-up's place until the scene has it.
        if (!popUpWindows[index]) continue;
        // Entry 0 offers the exoskeleton: only from wave 2, and only while the hero has not got
        // it (the exoskeleton offer's IsGetExosceleton joins this test once it exists).
        if (index == 0 && numberWave < 2) continue;
        popUpWindowsTemp.push_back(popUpWindows[index]);
    }
}

void WaveController::ActivateRandomPopUp() {
    if (popUpWindowsTemp.empty()) return;
    const int index = scene().random().Range(0, static_cast<int>(popUpWindowsTemp.size()));
    SetShown(popUpWindowsTemp[index], true);
    if (_popUpControllers) _popUpControllers->UpdateLevelingText();
    popUpWindowsTemp.erase(popUpWindowsTemp.begin() + index);
}

}  // namespace stackfort
