#pragma once

// A completed building that trains units of one kind, one at a time, until its living units
// fill its capacity; every death frees a place and training resumes. A player barracks keeps its
// capacity and price in the save and sells more capacity in its window, for money (regular
// units) or for a rewarded advert (the stronger advert unit); an enemy barracks takes its
// capacity from a table, one entry per wave.
//
// Saved for player barracks, the part being the kind's name: "Capacity{0}", "Capacity{0}AD",
// "Cost{0}"; and "TutorialEnd".

#include <string>
#include <string_view>
#include <vector>

#include "army/TypeBarracks.h"
#include "base/CompleteBuildingController.h"

namespace stackfort {

class BotController;
class PointsUnitsController;
class UiImage;
class UiText;

class BarracksController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "BarracksController";
    static void Declare(Declaration<BarracksController>& d);

    static constexpr std::string_view kUnitRewardPlacement = "unit_for_reward";
    // The wave controller's training factors: normal between waves, half speed during one.
    static constexpr float kCountdownTrainingFactor = 1.0f;
    static constexpr float kWaveTrainingFactor = 2.0f;

    static std::string TotalNumberText(int capacity);
    static std::string CountText(int count);
    static constexpr std::string_view kMaxText = "MAX";

    void Start() override;
    void OnEnable() override;

    void SetCapacity(int index);
    void DeathUnit(Transform* pointBase, bool isBackupUnit, bool isADUnit);
    void ChangeBarracksWindow(bool isOpen);
    void OpenWindow();
    void CloseWindow();
    void IncreaseUnits();
    void IncreaseADUnits();

    float MultiplierCooldown() const { return multiplierCooldown; }
    void SetMultiplierCooldown(float value) { multiplierCooldown = value; }
    TypeBarracks Kind() const { return _typeBarracks; }
    int CurrentCountRegularUnit() const { return currentCountRegularUnit; }
    void SetCurrentCountRegularUnit(int value) { currentCountRegularUnit = value; }
    int CurrentCountAllUnit() const { return currentCountAllUnit; }
    void SetCurrentCountAllUnit(int value) { currentCountAllUnit = value; }
    int CurrentCountADUnit() const { return currentCountADUnit; }
    int CurrentCapacity() const { return currentCapacity; }
    int RegularCapacity() const { return currentCapacityUnitPlayer; }
    int MaximumRegularCapacity() const { return maximumCapacityUnitsPlayer; }
    int MaximumAdvertCapacity() const { return maximumCapacityUnitsADPlayer; }
    int AdvertCapacity() const { return currentCapacityUnitADPlayer; }
    int CurrentCost() const { return currentCost; }
    bool IsStartSpawn() const { return isStartSpawn; }
    BotController* LastUnit() const;
    PointsUnitsController* Points() const;
    PointsUnitsController* BackupPoints() const;

private:
    static void CheckCapacities(const BarracksController& self, ValidationReport& report);

    void InitializationBarrakcs();
    void CompleteTutorial();
    void InitializationSaves();
    void UpdateSaves();
    void SpawnUnit();
    Routine SpawnUnitCoroutine();
    void ChangeUnit(const GameObject& unitTemplate, bool isADUnit);
    void CloseWindowAD();
    void ChangeWindow(bool isOpen);
    void UpdateText();
    void ChangeText();
    void RewardADUnits();
    void RewardLeveling(bool isADUnits);
    void SetTimerFill(float fill);
    float TrainingTime() const { return cooldownSpawn * multiplierCooldown; }
    void ChooseTemplateAndSpawn();
    void ChangeArmyCount(int change);

    // Scene-configured.
    TypeBarracks _typeBarracks = TypeBarracks::MeleeSoldier;
    Ref<GameObject> unitPrefab;
    Ref<GameObject> unitPrefabAD;
    Ref<GameObject> unitSpawn;
    Ref<PointsUnitsController> _pointsUnitsController;
    Ref<PointsUnitsController> _pointsUnitsControllerBackUpUnits;
    Ref<GameObject> mainBuildPointPlayer;
    Ref<GameObject> mainBuildPointEnemy;
    Ref<GameObject> targetMainBuild;
    float cooldownSpawn = 5.0f;
    std::vector<int> capacityUnitEnemy;
    int maximumCapacityUnitsPlayer = 10;
    int maximumCapacityUnitsADPlayer = 3;
    int currentCapacityUnitPlayer = 1;
    int currentCapacityUnitADPlayer = 0;
    int intervalCapacity = 1;
    int currentCost = 50;
    int intervalCost = 25;
    Ref<GameObject> barracksWindow;
    Ref<GameObject> waveWindow;
    Ref<UiText> countUnitsText;
    Ref<UiText> capacityText;
    Ref<UiText> costText;
    Ref<UiText> textUnitAD;
    Ref<GameObject> iconAD;
    Ref<UiImage> timerImager;

    // Run-time state.
    float multiplierCooldown = 1.0f;
    int currentCapacity = 0;
    int currentCapacityIndex = 0;
    int currentCountAllUnit = 0;
    int currentCountRegularUnit = 0;
    int currentCountADUnit = 0;
    bool isStartSpawn = false;
    float timer = 0.0f;
    RoutineHandle spawnUnitCoroutine;
    Ref<BotController> spawnUnit;
};

}  // namespace stackfort
