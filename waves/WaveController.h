#pragma once

// The hub of play: the wave number and attempt count, the enemy base's size and strength for the
// current wave, the countdown and the wave cycle, the registries of live units, the bookkeeping
// of application pauses, and what a won or lost wave does: the map's growth, the win window and
// its reward, the lose window with its revive and restart, the hero's teleport and the reward
// pop-ups.
//
// Sections of WaveController.cpp: start-up and enemy base; countdown; wave start and end;
// registries; defence; victory; win window; teleport; pauses; defeat; revive and restart;
// pop-up delay.

#include <array>
#include <string>
#include <vector>

#include "army/TypeBot.h"
#include "base/TypeBuildings.h"
#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class BarracksController;
class BotController;
class BuildController;
class MovementPlayer;
class OffscreenMarker;
class PauseController;
class PlayerController;
class PopUpControllers;
class RateUsController;
class SoundManager;
class UiImage;
class UiText;

class WaveController : public Component {
public:
    static constexpr std::string_view kTypeName = "WaveController";
    static void Declare(Declaration<WaveController>& d);

    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;

    bool IsStartWave() const { return isStartWave; }

    // Asks for a countdown of 30 s; ignored while one runs, whatever the arguments. Once the hero
    // has fallen it waits for the revive.
    void StartTimerWave(bool isNeedBreak, float breakTime);

    // Registries. Adding appends without a duplicate check; removing takes out the first
    // occurrence and ignores a unit that is not there.
    void AddAllUnits(BotController& bot, TypeBot typeBot);
    void RemoveUnit(BotController& bot, TypeBot typeBot);
    void AddActiveUnit(BotController& bot);
    void AddActivePlayerUnit(BotController& bot);
    void RemoveActiveUnit(BotController& bot);
    // When the last attacker of the player's squad is gone, a new countdown sends everyone again.
    void RemoveActivePlayerUnit(BotController& bot);

    // Calls the side's units to defend its main building.
    void DefendMainBuild(TypeBuildings typeBuildings);

    // The enemy main building has fallen: the wave number rises, the next countdown starts, the
    // map grows, the enemy base comes back 5 s later and the win window opens after 3 s. Refused
    // once the hero has fallen, until a revive: the defeat stands.
    void Win();
    // A barracks of the player's for the new wave, with its site in the build order.
    void EnableNewBarrackPlayer();
    // 5 s later, the enemy building of the new wave.
    void EnableNewBarrackEnemy();
    // The win window's buttons: the multiplied reward for an advert, or the plain one.
    void ClaimRewardWinWindow();
    void CloseWinWindow();
    // 3, 5, 7, then 3 again.
    void ChangeMultiplier();
    // Whether a win moves the hero to pointTeleport.
    void ChangeStateTeleport(bool isNeed);
    void TeleportHero();

    void PauseGame();
    void ContinueGame();
    void ChangeFrameRate();
    void EnableBanner();

    // The hero has died: the player's army is wiped and the lose window opens 2 s later over a
    // frozen game.
    void Lose();
    // The player's main building has fallen: a blow the hero does not survive.
    void KillPlayer();
    // The lose window's buttons: back to life for an advert, or the same wave from its start. A
    // revive raises an enemy main building that fell while the hero was down.
    void Revive();
    void Restart();

    void DelayActivatePopUpWindow(float timer);

    // Read by tests and the program's progress line.
    int NumberWave() const { return numberWave; }
    int AllAttempts() const { return allAttempts; }
    bool IsStartTimer() const { return isStartTimer; }
    // The countdown is counting down: asked for, and neither paused nor cut off by a defeat.
    bool IsCountdownRunning() const { return isStartTimer && startTimerCoroutine.IsRunning(); }
    // The win, lose or pause window, when one is up: "win", "lose", "pause"; else empty.
    std::string_view ShownWindow() const;
    // Units of the side that fell in battle since the scene loaded (those a won or lost wave
    // wipes out at once are not counted).
    int FallenUnits(TypeBot side) const { return fallenUnits[static_cast<int>(side)]; }
    bool IsPaused() const { return isPaused; }
    // The application went to the background and no rewarded advert is pending.
    bool IsPauseWindowDue() const;
    float Timer() const { return timer; }
    int Multiplier() const { return multiplier; }
    // Maximum health every enemy building gets for the current wave.
    int EnemyBuildingsHealth() const { return 10 * numberWave + 90; }
    // How often each side's main building has called its defenders since the scene loaded.
    int DefenceCalls(TypeBuildings side) const { return defenceCalls[static_cast<int>(side)]; }
    const std::vector<Ref<GameObject>>& AnotherBuildingsEnemy() const {
        return anotherBuildingsEnemy;
    }
    const std::vector<Ref<BotController>>& ActiveUnits() const { return activeUnits; }
    const std::vector<Ref<BotController>>& ActivePlayerUnits() const { return activePlayerUnits; }
    const std::vector<Ref<BotController>>& AttackPlayerUnits() const { return attackPlayerUnits; }
    const std::vector<Ref<BotController>>& AllEnemyUnits() const { return allEnemyUnits; }
    const std::vector<Ref<BotController>>& AllPlayerUnits() const { return allPlayerUnits; }

    static std::string CountdownText(float secondsLeft);
    static std::string LevelText(int wave);
    static std::string ClaimText(int multiplier);

    // Coins of the win window without the advert; with it, this times the multiplier.
    static constexpr int kWinReward = 50;
    static constexpr std::string_view kRevivePlacement = "revive";
    static constexpr std::string_view kCloseWinPlacement = "not_claim_reward_win_window";

private:
    static void CheckBarracksLists(const WaveController& waves, ValidationReport& report);
    static void CheckUnlockLists(const WaveController& waves, ValidationReport& report);

    void Initialization();
    void InitializationBase();
    void ChangeHPEnemyBuilginds();
    void ChangeCapacityEnemy();
    Routine ResetBaseCoroutine();

    Routine StartTimerCoroutine(float time, bool isNeedBreak, float breakTime);
    void ShowBackupOfferOnce();
    Routine NotificationCoroutine();
    void StartWave();
    void AddAttackPlayerUnits();
    void EndWave();
    void SetTrainingFactor(float factor);

    Routine EnableNewBarrackEnemyCoroutine();
    void ResetBarracksPlayer();
    Routine WinWindowCoroutine();
    void EnableUnlockedObjects();
    void ClaimReward(bool isAD);
    Routine TeleportCoroutine();

    Routine LoseWindowCoroutine();
    void RewardRevive();
    void RaiseFallenMainBuildings();
    void ResumeAfterRevive();

    Routine DelayActivatePopUpWindowCoroutine(float timer);
    void ResetPopUps();
    void ActivateRandomPopUp();

    void SetTimerLabelShown(bool shown);
    Progress progress() const { return Progress::Of(*this); }

    // Scene: collaborators, the enemy base, the player's barracks and the map objects a
    // countdown and a win switch. Enemy buildings, barracks and sites are named by their
    // objects.
    Ref<PlayerController> _playerController;
    Ref<OffscreenMarker> _offscreenMarker;
    Ref<SoundManager> _soundManager;          // found by type
    Ref<MovementPlayer> _movementPlayer;      // found by type
    Ref<RateUsController> _rateUsController;  // found by type
    Ref<GameObject> pointTeleport;
    std::vector<Ref<GameObject>> anotherBuildingsEnemy;
    Ref<GameObject> secondTurret;
    std::vector<Ref<GameObject>> newBuilginsEnemy;
    Ref<GameObject> waveTrigger;
    std::vector<Ref<GameObject>> allBarracksPlayer;
    std::vector<Ref<BuildController>> buildControllersBarracks;
    std::vector<Ref<BarracksController>> barracksControllers;
    std::vector<Ref<BuildController>> buildControllersBomb;
    Ref<GameObject> fence;
    Ref<GameObject> callForBackupWindow;
    Ref<GameObject> notification1Wave;
    Ref<GameObject> notification2Wave;
    Ref<GameObject> notificationWinWindow;
    Ref<GameObject> winWindow;
    Ref<GameObject> backRewardObejct;
    Ref<GameObject> backNoRewardObejct;
    Ref<GameObject> loseWindow;
    Ref<UiImage> icon;
    std::vector<Ref<UiText>> multiplierWinWindow;
    Ref<UiText> countWaveText;
    Ref<UiText> timerText;
    Ref<UiText> unlockedText;
    std::vector<std::string> unlockedDescriptions;
    std::vector<std::string> unlockedIcon;
    Ref<GameObject> cameraUpLayerHp;
    Ref<PauseController> _pauseController;
    std::vector<Ref<GameObject>> popUpWindows;
    Ref<PopUpControllers> _popUpControllers;

    // Run-time state.
    bool isActivatePopUp = false;
    bool isStartWave = false;
    bool isStartLevel = false;
    bool isPaused = false;
    bool isNeedTeleport = false;
    bool isStartTimer = false;
    bool isActivateDelayPopUp = false;
    bool isActivateBackupWindow = false;
    // From the hero's death to its revive; a restart reloads the scene.
    bool isLost = false;
    bool isWinRefused = false;
    bool isCountdownDue = false;
    int numberWave = 1;
    int multiplier = 3;
    float timeWhenPaused = 0.0f;
    float timeWhenPausedBreak = 0.0f;
    float timerDelayPopUp = 0.0f;
    float timer = 0.0f;
    float timerBreak = 0.0f;
    int allAttempts = 0;
    std::vector<Ref<GameObject>> popUpWindowsTemp;
    // Units of both sides that have taken position and march when a wave starts.
    std::vector<Ref<BotController>> activeUnits;
    std::vector<Ref<BotController>> activePlayerUnits;
    // The player's attacking squad, copied from activePlayerUnits when a wave starts.
    std::vector<Ref<BotController>> attackPlayerUnits;
    std::vector<Ref<BotController>> allEnemyUnits;
    std::vector<Ref<BotController>> allPlayerUnits;
    std::array<int, 2> defenceCalls{};
    std::array<int, 2> fallenUnits{};
    RoutineHandle startTimerCoroutine;
    RoutineHandle delayActivateBackUpWindowCoroutine;
};

}  // namespace stackfort
