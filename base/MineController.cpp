/*
 * Makes items in timed batches, sends them to a stack and hands the stack to the hero.
 * currentResourceTemp counts an item from the moment it is made, currentResource only once
 * AddResource has stacked it, and the difference is what is still on its way. Batches follow one
 * another through MiningResource until the made items reach the capacity; then production rests
 * until GiveResource empties the stack and starts it again. isStartMining allows one batch at a
 * time.
 */
#include "base/MineController.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ResourceController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"

namespace stackfort {

void MineController::Declare(Declaration<MineController>& d) {
    // Some limits protect the code below: the rate is a divisor in RecomputeDelay, SpawnMinedItem
    // reads markers 0 and 1, and it picks from a template list that must not be empty.
    d.Base<CompleteBuildingController>()
        .Field("countResourceMining", &MineController::countResourceMining)
        .Min(1)
        .Field("currentResourceText", &MineController::currentResourceText)
        .Field("inventoryMine", &MineController::inventoryMine)
        .Required("mined items pile up on it")
        .Field("positionMovementResource", &MineController::positionMovementResource)
        .Size(2)
        .Required("a mined item travels by these two markers into the stack")
        .Field("resourcePrefab", &MineController::resourcePrefab)
        .MinSize(1)
        .Required()
        .Field("spawnResourcePlace", &MineController::spawnResourcePlace)
        .Required("mined items are made there")
        .Field("currentPerMinuteResource", &MineController::currentPerMinuteResource)
        .Min(1)
        .Field("intervalPerMinuteResource", &MineController::intervalPerMinuteResource)
        .Min(0)
        .Field("currentCost", &MineController::currentCost)
        .Min(0)
        .Field("intervalCost", &MineController::intervalCost)
        .Min(0)
        .Field("currentCapacityMine", &MineController::currentCapacityMine)
        .Min(1)
        .Field("intervalCapacity", &MineController::intervalCapacity)
        .Min(0)
        .Field("maximumLevel", &MineController::maximumLevel)
        .Min(0)
        .Field("mineWindow", &MineController::mineWindow)
        .Field("currentInformationCapacity", &MineController::currentInformationCapacity)
        .Field("currentLevelText", &MineController::currentLevelText)
        .Field("currentInformationMining", &MineController::currentInformationMining)
        .Field("costText", &MineController::costText)
        .Field("button", &MineController::button)
        .Field("textAD", &MineController::textAD)
        .Field("textCoin", &MineController::textCoin)
        .Operation("ChangeMineWindow", &MineController::ChangeMineWindow)
        .Operation("StartLevelingMine", &MineController::StartLevelingMine);
}

// ---- Set-up ----

void MineController::OnEnable() {
    CompleteBuildingController::OnEnable();
    // isSetUp is set by Start, so the first enabling passes by and only a later one, after a
    // deactivation, restarts production.
    if (isSetUp) RestartAfterRebuild();
}

void MineController::Start() {
    if (!IsPlayerBuilding()) return;
    isSetUp = true;
    isStartMining = false;
    ResetSlot();
    if (PlayerController* hero = FindPlayer()) hero->SetIsUnlockMine(true);
    InitializationSaves();
    // This routine waits before it starts a batch, so the delay computed on the next line is ready
    // by the time the batch reads it.
    StartRoutine(StartMiningCoroutine());
    RecomputeDelay();
    UpdateText();
}

// The capacity, rate, level and price are saved; the stack itself is not.
SavedRecord MineController::Saves() {
    SavedRecord record(progress());
    record.Field(keys::MineCapacity, currentCapacityMine)
        .Field(keys::PerMinute, currentPerMinuteResource)
        .Field(keys::LevelMine, currentLevel)
        .Field(keys::CostMineLeveling, currentCost);
    return record;
}

void MineController::InitializationSaves() {
    Saves().LoadOrCreate();
    // A rate saved by hand as 0 or less would make the batch period endless or negative.
    currentPerMinuteResource = std::max(currentPerMinuteResource, 1);
}

// The deactivation stopped the batch and the items' trips: those items would hang in the air
// and count against the capacity for good.
void MineController::RestartAfterRebuild() {
    // Destroying these items goes with the recount below: with 12 stacked and 3 on their way the
    // made count falls from 15 to 12, and the 3 places are free again.
    for (const Ref<GameObject>& item : travelling)
        if (item) scene().Destroy(*item);
    travelling.clear();
    currentResourceTemp = currentResource;
    // The stopped batch never reached the line that clears this flag. Left set, it would make
    // MiningResource return at once and the mine would stay idle.
    isStartMining = false;
    StartRoutine(StartMiningCoroutine());
    UpdateText();
}

void MineController::RecomputeDelay() {
    // Seconds for one item times the batch size: a rate of 30 a minute and batches of 5 give 2
    // seconds an item, so 10 seconds a batch. Call it again whenever the rate changes.
    delayMining = 60.0f / static_cast<float>(currentPerMinuteResource) *
                  static_cast<float>(countResourceMining);
}

// ---- Production ----

Routine MineController::StartMiningCoroutine() {
    co_await Wait(kStartDelay);
    MiningResource();
}

void MineController::MiningResource() {
    // Callers need not know whether a batch is running: a second call changes nothing, so
    // collecting during a batch does not double the production.
    if (isStartMining) return;
    miningResourceCoroutine = StartRoutine(MiningResourceCoroutine());
}

Routine MineController::MiningResourceCoroutine() {
    isStartMining = true;
    co_await Wait(delayMining - kBatchLead);
    // Measured after the wait, so a collection or a level gained meanwhile counts. With batches of
    // 5, a capacity of 20 and 18 already made, only 2 follow; a result of 0 or less skips the
    // loop.
    needMiningResource = std::min(countResourceMining, currentCapacityMine - currentResourceTemp);
    for (int i = 0; i < needMiningResource; ++i) {
        SpawnMinedItem();
        co_await Wait(kItemInterval);
    }
    // Cleared before the next call, which would otherwise take this finished batch for a running
    // one. At full capacity nothing is started here, and GiveResource has to do it.
    isStartMining = false;
    if (currentResourceTemp < currentCapacityMine) MiningResource();
}

void MineController::SpawnMinedItem() {
    const int pick = scene().random().Range(0, static_cast<int>(resourcePrefab.size()));
    const Ref<ResourceController>& itemTemplate = resourcePrefab[pick];
    // An item that cannot be made is not counted either, so it takes up no capacity.
    if (!itemTemplate || !inventoryMine || !spawnResourcePlace) return;
    GameObject& copy =
        scene().Instantiate(itemTemplate->gameObject(), spawnResourcePlace->transform().position(),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f), &inventoryMine->transform());
    spawnResource = &copy;
    // Remembered until AddResource stacks it, so that RestartAfterRebuild can find the items
    // caught on their way.
    travelling.emplace_back(copy);
    currentResourceTemp += 1;
    auto* item = copy.GetComponent<ResourceController>();
    if (!item) return;
    // The item learns its mine before it is sent off.
    item->SetMine(*this);
    item->GoToPoint(positionMovementResource[0]->transform().position(),
                    positionMovementResource[1]->transform().position());
}

// ---- Stack ----

void MineController::ResetSlot() {
    // A row begins one step in, not at zero, which is also where ChangePositionResource returns to
    // when it wraps.
    currentPositionX = kSlotStep;
    currentPositionY = 0.0f;
    currentPositionZ = 0.0f;
}

void MineController::ChangePositionResource() {
    // Slots fill along X, then Z, then upwards. The row check must come first, because it is what
    // moves Z on and can so complete a layer.
    currentPositionX += kSlotStep;
    if (currentPositionX >= kRowEnd) {
        currentPositionZ += kSlotStep;
        currentPositionX = kSlotStep;
    }
    if (currentPositionZ >= kLayerEnd) {
        currentPositionZ = 0.0f;
        currentPositionY += kLayerHeight;
    }
}

void MineController::AddResource(GameObject& item) {
    // The item has arrived, so a later restart must not destroy it as one still on its way.
    std::erase_if(travelling, [&](const Ref<GameObject>& entry) { return entry.get() == &item; });
    // Only the stacked count rises; currentResourceTemp already included the item when it was
    // made.
    currentResource += 1;
    resources.emplace_back(item);
    UpdateText();
    // Placed after UpdateText, which would overwrite the full sign with the count. It tests the
    // made count, so with a capacity of 20 the sign can appear at the 18th arrival while the last
    // two are still travelling.
    if (currentResourceTemp >= currentCapacityMine && currentResourceText)
        currentResourceText->SetText(std::string(kFullText));
}

void MineController::GiveResource(PlayerController& hero) {
    const int count = currentResource;
    // An empty stack leaves the hero and the production untouched.
    if (count <= 0) return;
    hero.GetResource(count);
    for (int i = 0; i < count && !resources.empty(); ++i) {
        currentResource -= 1;
        // Both counts fall together, so items still travelling keep their places: 15 made and 12
        // stacked become 3 and 0.
        currentResourceTemp -= 1;
        if (resources.back()) scene().Destroy(*resources.back());
        resources.pop_back();
    }
    UpdateText();
    // Needed because a full mine has stopped itself; if a batch is still running, the call does
    // nothing.
    MiningResource();
    // The stack is empty now, so the next item starts again at the first slot.
    ResetSlot();
}

// ---- Window and levels ----

void MineController::ChangeMineWindow(bool isOpen) {
    ChangeWindow(isOpen, mineWindow, [this](bool open) {
        ShowPlainWindow(mineWindow, open);
        UpdateText();
    });
}

void MineController::UpdateText() {
    // Shows the stacked count, not the made one, so items on their way are not yet visible in it.
    if (currentResourceText)
        currentResourceText->SetText(fmt::format("{0}/{1}", currentResource, currentCapacityMine));
    if (currentInformationCapacity)
        currentInformationCapacity->SetText(fmt::format("{0}", currentCapacityMine));
    if (currentInformationMining)
        currentInformationMining->SetText(fmt::format("{0}", currentPerMinuteResource));
    if (currentLevelText) currentLevelText->SetText(fmt::format("Level {0}", currentLevel));
    ShowPayOrWatch(currentCost, costText, textAD, textCoin, button, IsTop());
}

void MineController::StartLevelingMine() {
    BuyUpgrade(
        currentCost, intervalCost, kLevelingPlacement, [this] { RewardLeveling(); }, IsTop());
}

// A batch already waiting keeps its wait; a stopped mine waits for the next collection.
void MineController::RewardLeveling() {
    currentCapacityMine += intervalCapacity;
    currentPerMinuteResource += intervalPerMinuteResource;
    currentLevel += 1;
    UpdateText();
    // Has to follow the new rate, which it divides by; the next batch to start reads the result.
    RecomputeDelay();
    Saves().Save();
}

}  // namespace stackfort
