#pragma once

// The hub of play: the wave number and attempt count, the enemy base's size and strength for the
// current wave, the countdown and the wave cycle, the registries of live units, and the
// bookkeeping of application pauses.
//
// Sections of WaveController.cpp: start-up and enemy base; countdown; wave start and end;
// registries; defence; pauses; defeat; pop-up delay.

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
class PlayerController;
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

    // Asks for a countdown of 30 s; ignored while one runs, whatever the arguments.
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
    // The enemy main building has fallen.
    void Win();

    void PauseGame();
    void ContinueGame();
    void ChangeFrameRate();
    void EnableBanner();

    void Lose();
    void KillPlayer();
    void DelayActivatePopUpWindow(float timer);

    // Read by tests and the program's progress line.
    int NumberWave() const { return numberWave; }
    int AllAttempts() const { return allAttempts; }
    bool IsStartTimer() const { return isStartTimer; }
    bool IsPaused() const { return isPaused; }
    // The application went to the background and no rewarded advert is pending.
    bool IsPauseWindowDue() const;
    float Timer() const { return timer; }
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

private:
    static void CheckBarracksLists(const WaveController& waves, ValidationReport& report);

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

    Routine LoseWindowCoroutine();

    Routine DelayActivatePopUpWindowCoroutine(float timer);
    void ResetPopUps();
    void ActivateRandomPopUp();

    void SetTimerLabelShown(bool shown);
    Progress progress() const { return Progress::Of(*this); }

    // Scene: collaborators, the enemy base, the player's barracks and the map objects a
    // countdown and a win switch. Enemy buildings, barracks and sites are named by their
    // objects.
    Ref<PlayerController> _playerController;
    Ref<SoundManager> _soundManager;  // found by type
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
    std::vector<Ref<GameObject>> popUpWindows;

    // Run-time state.
    bool isActivatePopUp = false;
    bool isStartWave = false;
    bool isStartLevel = false;
    bool isPaused = false;
    bool isNeedTeleport = false;
    bool isStartTimer = false;
    bool isActivateDelayPopUp = false;
    bool isActivateBackupWindow = false;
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
    RoutineHandle startTimerCoroutine;
    RoutineHandle delayActivateBackUpWindowCoroutine;
};

}  // namespace stackfort
