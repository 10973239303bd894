#pragma once

// The mine: a player building that makes resource by itself, in batches, into a stack of its own
// (rows of 10, layers of 6 rows) until the stack holds its capacity. The hero standing in the
// mine's zone takes the whole stack every 3 s, which also restarts a mine that was full. Its
// window shows the capacity, the rate per minute and the level, and sells levels that raise
// both, for coins or, when the hero cannot pay, for the "leveling_buildings" advert.
//
// Saved, one mine in the game: "Capacity" (the presence key), "PerMinute", "LevelMine",
// "CostMineLeveling". What the stack holds is not saved: a mine starts empty.

#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/CompleteBuildingController.h"

namespace stackfort {

class ResourceController;
class SavedRecord;

class MineController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "MineController";
    static void Declare(Declaration<MineController>& d);

    static constexpr std::string_view kLevelingPlacement = "leveling_buildings";
    static constexpr std::string_view kFullText = "Full";
    // A batch's wait is the batch period less this lead; its items then leave this far apart.
    static constexpr float kBatchLead = 2.0f;
    static constexpr float kItemInterval = 0.4f;
    static constexpr float kStartDelay = 0.5f;
    // The stack's slots: rows along x, rows side by side along z, layers up y.
    static constexpr float kSlotStep = 0.3f;
    static constexpr float kRowEnd = 3.0f;
    static constexpr float kLayerEnd = 1.8f;
    static constexpr float kLayerHeight = 0.19f;

    // A mine rebuilt after its fall starts producing again; what was on its way fell with it.
    void OnEnable() override;
    void Start() override;

    // The next free slot of the stack, in the stack's space, and the step past it.
    glm::vec3 GetCurrentPostion() const {
        return {currentPositionX, currentPositionY, currentPositionZ};
    }
    void ChangePositionResource();
    // A mined item has arrived in the stack.
    void AddResource(GameObject& item);
    // Hands the whole stack (not the items still on their way) to the hero.
    void GiveResource(PlayerController& hero);

    // The window entry of the mine's trigger zone.
    void ChangeMineWindow(bool isOpen);
    // The window's upgrade button.
    void StartLevelingMine();

    int CurrentResource() const { return currentResource; }
    int CurrentResourceTemp() const { return currentResourceTemp; }
    int CurrentCapacityMine() const { return currentCapacityMine; }
    int CurrentPerMinuteResource() const { return currentPerMinuteResource; }
    int CurrentLevel() const { return currentLevel; }
    int CurrentCost() const { return currentCost; }
    float DelayMining() const { return delayMining; }
    bool IsStartMining() const { return isStartMining; }

private:
    SavedRecord Saves();
    void InitializationSaves();
    void RestartAfterRebuild();
    void MiningResource();
    Routine StartMiningCoroutine();
    Routine MiningResourceCoroutine();
    void SpawnMinedItem();
    void ResetSlot();
    void RecomputeDelay();
    void RewardLeveling();
    void UpdateText();
    bool IsTop() const { return IsTopLevel(currentLevel, maximumLevel); }

    // Scene-configured.
    int countResourceMining = 5;
    Ref<UiText> currentResourceText;
    Ref<GameObject> inventoryMine;
    std::vector<Ref<GameObject>> positionMovementResource;
    std::vector<Ref<ResourceController>> resourcePrefab;
    Ref<GameObject> spawnResourcePlace;
    int currentPerMinuteResource = 10;
    int intervalPerMinuteResource = 5;
    int currentCost = 50;
    int intervalCost = 25;
    int currentCapacityMine = 20;
    int intervalCapacity = 10;
    int maximumLevel = 0;
    Ref<GameObject> mineWindow;
    Ref<UiText> currentInformationCapacity;
    Ref<UiText> currentLevelText;
    Ref<UiText> currentInformationMining;
    Ref<UiText> costText;
    Ref<UiImage> button;
    Ref<GameObject> textAD;
    Ref<GameObject> textCoin;

    // Run-time state.
    float delayMining = 0.0f;
    std::vector<Ref<GameObject>> resources;   // in the stack, in arrival order
    std::vector<Ref<GameObject>> travelling;  // made and not yet arrived
    RoutineHandle miningResourceCoroutine;
    Ref<GameObject> spawnResource;
    int currentLevel = 1;
    int currentResource = 0;
    int needMiningResource = 0;
    int currentResourceTemp = 0;
    float currentPositionX = kSlotStep;
    float currentPositionY = 0.0f;
    float currentPositionZ = 0.0f;
    // Set until the first frame's set-up, which an enemy mine never runs: it never produces.
    bool isStartMining = true;
    bool isSetUp = false;
};

}  // namespace stackfort
