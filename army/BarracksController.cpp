/*
 * Runs a training loop that turns free capacity into units. Enabling the building loads or picks
 * its capacity and starts the first routine; each routine waits out the training time, creates one
 * unit and starts the next while places are left. After that the loop rests until a death or a
 * purchase calls SpawnUnit. currentCountAllUnit against currentCapacity decides whether to train,
 * isStartSpawn keeps SpawnUnit from starting a second routine, and the separate regular and advert
 * counts decide which template comes next. A purchase changes the capacity first, then restarts
 * training, then saves and redraws.
 */
#include "army/BarracksController.h"

#include <algorithm>

#include <fmt/format.h>

#include "army/BotController.h"
#include "army/PointsUnitsController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "progress/SavedRecord.h"
#include "services/AdsController.h"
#include "services/AppEvents.h"
#include "ui/OffscreenMarker.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// How the analytics name a scene object: its name, then its kind.
std::string ObjectText(const GameObject& object) {
    return fmt::format("{0} ({1})", object.name(), GameObject::kTypeName);
}

bool IsUnitTemplate(const Ref<GameObject>& unit) {
    return unit && unit->GetComponent<BotController>();
}

}  // namespace

// Required marks references that are used without a test, such as unitSpawn and
// _pointsUnitsController in ChangeUnit. The texts and the timer image are optional, and the code
// tests each one before use.
void BarracksController::Declare(Declaration<BarracksController>& d) {
    d.Base<CompleteBuildingController>()
        .Field("_typeBarracks", &BarracksController::_typeBarracks)
        .Field("unitPrefab", &BarracksController::unitPrefab)
        .Field("unitPrefabAD", &BarracksController::unitPrefabAD)
        .Field("unitSpawn", &BarracksController::unitSpawn)
        .Required("new units appear there")
        .Field("_pointsUnitsController", &BarracksController::_pointsUnitsController)
        .Required("trained units walk to these points")
        .Field("_pointsUnitsControllerBackUpUnits",
               &BarracksController::_pointsUnitsControllerBackUpUnits)
        .Field("mainBuildPointPlayer", &BarracksController::mainBuildPointPlayer)
        .Required("units defend this point")
        .Field("mainBuildPointEnemy", &BarracksController::mainBuildPointEnemy)
        .Required("units defend this point")
        .Field("targetMainBuild", &BarracksController::targetMainBuild)
        .Required("units charge this point when a wave starts")
        .Field("cooldownSpawn", &BarracksController::cooldownSpawn)
        .Min(0)
        .Field("capacityUnitEnemy", &BarracksController::capacityUnitEnemy)
        .Min(0)
        .Field("maximumCapacityUnitsPlayer", &BarracksController::maximumCapacityUnitsPlayer)
        .Min(0)
        .Field("maximumCapacityUnitsADPlayer", &BarracksController::maximumCapacityUnitsADPlayer)
        .Min(0)
        .Field("currentCapacityUnitPlayer", &BarracksController::currentCapacityUnitPlayer)
        .Min(0)
        .Field("currentCapacityUnitADPlayer", &BarracksController::currentCapacityUnitADPlayer)
        .Min(0)
        .Field("intervalCapacity", &BarracksController::intervalCapacity)
        .Min(0)
        .Field("currentCost", &BarracksController::currentCost)
        .Min(0)
        .Field("intervalCost", &BarracksController::intervalCost)
        .Min(0)
        .Field("barracksWindow", &BarracksController::barracksWindow)
        .Field("waveWindow", &BarracksController::waveWindow)
        .Field("countUnitsText", &BarracksController::countUnitsText)
        .Field("capacityText", &BarracksController::capacityText)
        .Field("costText", &BarracksController::costText)
        .Field("textUnitAD", &BarracksController::textUnitAD)
        .Field("iconAD", &BarracksController::iconAD)
        .Field("timerImager", &BarracksController::timerImager)
        .Operation("ChangeBarracksWindow", &BarracksController::ChangeBarracksWindow)
        .Operation("OpenWindow", &BarracksController::OpenWindow)
        .Operation("CloseWindow", &BarracksController::CloseWindow)
        .Operation("CloseWindowAD", &BarracksController::CloseWindowAD)
        .Operation("IncreaseUnits", &BarracksController::IncreaseUnits)
        .Operation("IncreaseADUnits", &BarracksController::IncreaseADUnits)
        .Operation("SetCapacity", &BarracksController::SetCapacity)
        .Validate(CheckCapacities);
}

void BarracksController::CheckCapacities(const BarracksController& self, ValidationReport& report) {
    if (!IsUnitTemplate(self.unitPrefab))
        report.FieldError("unitPrefab", "must be a unit template (with a BotController)");
    if (!self.Waves())
        report.FieldError("_waveController", "trained units register with the wave controller");
    if (!self.IsPlayerBuilding()) {
        if (self.capacityUnitEnemy.empty())
            report.FieldError("capacityUnitEnemy",
                              "an enemy barracks needs its capacity for at least the first wave");
        return;
    }
    if (!IsUnitTemplate(self.unitPrefabAD))
        report.FieldError("unitPrefabAD",
                          "a player barracks sells advert units: must be a unit template");
    if (!self.Hero())
        report.FieldError("_playerController",
                          "a player barracks counts the hero's army and takes the hero's money");
}

std::string BarracksController::TotalNumberText(int capacity) {
    return fmt::format("Total Number: {0}", capacity);
}

std::string BarracksController::CountText(int count) {
    return fmt::format("{0}", count);
}

BotController* BarracksController::LastUnit() const {
    return spawnUnit.get();
}

PointsUnitsController* BarracksController::Points() const {
    return _pointsUnitsController.get();
}

PointsUnitsController* BarracksController::BackupPoints() const {
    return _pointsUnitsControllerBackUpUnits.get();
}

// ---- Initialisation ----

void BarracksController::OnEnable() {
    CompleteBuildingController::OnEnable();
    InitializationBarrakcs();
}

void BarracksController::Start() {
    // Only a barracks that is not training yet starts idle: the enable just before may already
    // have started, and a second routine beside it would train past the capacity.
    if (!spawnUnitCoroutine) isStartSpawn = false;
    currentCountAllUnit = 0;
}

void BarracksController::InitializationBarrakcs() {
    if (IsPlayerBuilding()) {
        // A missing capacity key means this kind has no save yet, and that is the moment the
        // tutorial can end. The test has to come before InitializationSaves, since that call
        // creates the record.
        if (!progress().Has(keys::Capacity.For(_typeBarracks))) CompleteTutorial();
        InitializationSaves();
        UpdateText();
        currentCapacity = currentCapacityUnitPlayer + currentCapacityUnitADPlayer;
        SetShown(waveWindow, true);
        if (Waves()) Waves()->StartTimerWave(false, 0.0f);
    } else if (!capacityUnitEnemy.empty()) {
        // The index outlives a disable, so an enemy barracks enabled again keeps the entry
        // SetCapacity last chose.
        currentCapacity = capacityUnitEnemy[currentCapacityIndex];
    }
    for (const Ref<GameObject>& object : AdditiveObjects())
        SetShown(object, true);
    ChangeText();
    // A routine held from before survives a disable of the component alone: one at a time.
    StopRoutine(spawnUnitCoroutine);
    if (currentCountAllUnit < currentCapacity) {
        spawnUnitCoroutine = StartRoutine(SpawnUnitCoroutine());
    } else {
        SetTimerFill(1.0f);
        isStartSpawn = false;
    }
}

void BarracksController::CompleteTutorial() {
    // Completing the Hummer's barracks leads on to the bomb tutorial instead.
    if (progress().Get(keys::TutorialEnd) != 0 || _typeBarracks == TypeBarracks::Hummer) return;
    progress().Set(keys::TutorialEnd, 1);
    if (Marker()) Marker()->gameObject().SetActive(false);
}

void BarracksController::InitializationSaves() {
    // The record is keyed by kind, so two barracks of one kind share it. On a first run the values
    // configured in the scene are the starting ones.
    SavedRecord(progress())
        .Field(keys::Capacity.For(_typeBarracks), currentCapacityUnitPlayer)
        .Field(keys::CapacityAD.For(_typeBarracks), currentCapacityUnitADPlayer)
        .Field(keys::Cost.For(_typeBarracks), currentCost)
        .LoadOrCreate();
}

void BarracksController::UpdateSaves() {
    progress().Set(keys::Capacity.For(_typeBarracks), currentCapacityUnitPlayer);
    progress().Set(keys::CapacityAD.For(_typeBarracks), currentCapacityUnitADPlayer);
    progress().Set(keys::Cost.For(_typeBarracks), currentCost);
}

void BarracksController::SetCapacity(int index) {
    if (capacityUnitEnemy.empty()) return;
    const int last = static_cast<int>(capacityUnitEnemy.size()) - 1;
    // The index counts from 1 and the table from 0, with numbers outside held to the ends. With
    // three entries, index 1 picks entry 0, index 5 picks entry 2 and index 0 picks entry 0.
    currentCapacityIndex = math::Clamp(index - 1, 0, last);
    currentCapacity = capacityUnitEnemy[currentCapacityIndex];
    ChangeText();
}

// ---- Training ----

void BarracksController::SpawnUnit() {
    // A full barracks (an enemy one whose capacity went down) waits for the next free place.
    if (isStartSpawn || !gameObject().activeInHierarchy() || currentCountAllUnit >= currentCapacity)
        return;
    // isStartSpawn stays true through a whole run of trainings, so a death or purchase during one
    // starts nothing here; the running routine sees the free place itself when it compares the
    // counts after its unit.
    spawnUnitCoroutine = StartRoutine(SpawnUnitCoroutine());
}

// Trains one unit, then hands over to a fresh routine while places are left: from empty with
// capacity 3 it runs three times.
Routine BarracksController::SpawnUnitCoroutine() {
    timer = 0.0f;
    isStartSpawn = true;
    SetTimerFill(0.0f);
    // TrainingTime is read anew each frame, so a changed multiplier acts on the unit already in
    // training. With a cooldown of 5, a factor of 1 gives 5 seconds and 2 gives 10; a switch to 2
    // after 4 seconds drops the bar from 0.8 to 0.4 and leaves 6 seconds to go.
    while (timer <= TrainingTime()) {
        timer += scene().time().deltaTime;
        // A training time of 0 would divide by zero, so the bar goes straight to full; the loop
        // still takes at least one frame.
        SetTimerFill(TrainingTime() > 0.0f ? timer / TrainingTime() : 1.0f);
        co_await NextFrame();
    }
    // The kind is chosen now and not at the start, so a capacity bought or a unit lost during
    // training counts in the choice.
    ChooseTemplateAndSpawn();
    if (IsPlayerBuilding()) ChangeArmyCount(+1);
    currentCountAllUnit += 1;
    if (currentCountAllUnit < currentCapacity) {
        spawnUnitCoroutine = StartRoutine(SpawnUnitCoroutine());
    } else {
        isStartSpawn = false;
        StopRoutine(spawnUnitCoroutine);
    }
}

// Regular units first; the advert units fill the places the advert capacity adds.
void BarracksController::ChooseTemplateAndSpawn() {
    // An enemy barracks trains unitPrefab only. For the player, with 3 regular places and 1 advert
    // place, the first three units are regular and the fourth is an advert unit; if a regular one
    // then dies, its replacement is regular again.
    if (!IsPlayerBuilding() || currentCountRegularUnit < currentCapacityUnitPlayer) {
        ChangeUnit(*unitPrefab, false);
    } else if (currentCountADUnit < currentCapacityUnitADPlayer) {
        ChangeUnit(*unitPrefabAD, true);
    }
}

void BarracksController::ChangeUnit(const GameObject& unitTemplate, bool isADUnit) {
    PointsUnitsController& points = *_pointsUnitsController;
    GameObject& copy = scene().Instantiate(unitTemplate, unitSpawn->transform().position(),
                                           math::Identity(), &points.transform());
    BotController& unit = *copy.GetComponent<BotController>();
    // The order matters: SetPointBase starts the walk at once and asks the wave controller whether
    // a wave is on, so these references must be in place before it.
    unit.SetParametrs(this, mainBuildPointPlayer.get(), mainBuildPointEnemy.get(),
                      targetMainBuild.get(), Waves());
    unit.SetIndividualParametrs(_typeBarracks, false, isADUnit, false);
    unit.SetPointBase(points.GetPoint());
    points.AddUnit(unit);
    spawnUnit = unit;
    if (isADUnit)
        currentCountADUnit += 1;
    else
        currentCountRegularUnit += 1;
}

void BarracksController::DeathUnit(Transform* pointBase, bool isBackupUnit, bool isADUnit) {
    if (IsPlayerBuilding()) ChangeArmyCount(-1);
    // Training does not count backup units, so their death frees no training place and only gives
    // back the backup point.
    if (isBackupUnit) {
        if (pointBase && _pointsUnitsControllerBackUpUnits)
            _pointsUnitsControllerBackUpUnits->RemoveUnit(*pointBase);
        return;
    }
    if (pointBase) _pointsUnitsController->RemoveUnit(*pointBase);
    // Lowered before SpawnUnit, which would otherwise still find 3 of 3 and refuse. The counts per
    // kind can follow after it, because the new routine reads them only once its loop has waited
    // at least a frame.
    currentCountAllUnit -= 1;
    SpawnUnit();
    if (isADUnit)
        currentCountADUnit -= 1;
    else
        currentCountRegularUnit -= 1;
}

void BarracksController::ChangeArmyCount(int change) {
    PlayerController* hero = Hero();
    if (!hero) return;
    hero->SetCurrentCountArmy(hero->CurrentCountArmy() + change);
    hero->UpdateText();
}

void BarracksController::SetTimerFill(float fill) {
    if (timerImager) timerImager->SetFillAmount(fill);
}

// ---- Window ----

void BarracksController::ChangeBarracksWindow(bool isOpen) {
    CompleteBuildingController::ChangeWindow(
        isOpen, barracksWindow, [this] { ChangeWindow(true); }, [this] { CloseWindowAD(); }, false);
}

void BarracksController::CloseWindowAD() {
    // The window closes from the callback, not here, so it stays as it is until the advert step
    // reports back.
    StartRoutine(AdsController::ShowInterstitialDelayCoroutine(
        std::string(kCloseWindowPlacement), &gameObject(), [this] { CloseWindow(); }));
}

void BarracksController::OpenWindow() {
    ChangeWindow(true);
}

void BarracksController::CloseWindow() {
    ChangeWindow(false);
}

void BarracksController::ChangeWindow(bool isOpen) {
    if (!isOpen) ShowAfterClose();
    SetShown(barracksWindow, isOpen);
    UpdateText();
}

void BarracksController::UpdateText() {
    if (capacityText)
        capacityText->SetText(
            TotalNumberText(currentCapacityUnitPlayer + currentCapacityUnitADPlayer));
    // With a maximum of 10 the price still shows at 9 and gives way at 10, the same limit at which
    // IncreaseUnits refuses.
    if (costText)
        costText->SetText(currentCapacityUnitPlayer < maximumCapacityUnitsPlayer
                              ? CountText(currentCost)
                              : std::string(kMaxText));
    if (currentCapacityUnitADPlayer < maximumCapacityUnitsADPlayer || !textUnitAD) return;
    // With the icon gone the advert label takes the price's place.
    auto* label = textUnitAD->GetComponent<RectTransform>();
    auto* price = costText ? costText->GetComponent<RectTransform>() : nullptr;
    if (label) label->anchoredPosition = {0.0f, price ? price->anchoredPosition.y : 0.0f};
    textUnitAD->SetText(std::string(kMaxText));
    SetShown(iconAD, false);
}

void BarracksController::ChangeText() {
    if (countUnitsText) countUnitsText->SetText(CountText(currentCapacity));
}

// ---- Purchases ----

void BarracksController::IncreaseUnits() {
    PlayerController* hero = Hero();
    if (!hero || hero->CurrentMoney() < currentCost ||
        currentCapacityUnitPlayer >= maximumCapacityUnitsPlayer)
        return;
    // With 120 money and a price of 50, this leaves 70 and the price rises to 75, so a second
    // purchase is refused. The new price is set before RewardLeveling, because that call saves it
    // and shows it.
    hero->SetCurrentMoney(hero->CurrentMoney() - currentCost);
    currentCost += intervalCost;
    RewardLeveling(false);
}

void BarracksController::IncreaseADUnits() {
    // Checked before the advert is shown, so nobody watches one for a place that cannot be given.
    // The place itself is granted only in the callback.
    if (currentCapacityUnitADPlayer >= maximumCapacityUnitsADPlayer) return;
    AdsController::ShowRewardAD(kUnitRewardPlacement, &gameObject(), [this] { RewardADUnits(); });
}

void BarracksController::RewardADUnits() {
    RewardLeveling(true);
    AppEvents::UnitForReward(scene(), ObjectText(*unitPrefabAD));
}

void BarracksController::RewardLeveling(bool isADUnits) {
    if (isADUnits)
        currentCapacityUnitADPlayer += 1;
    else
        currentCapacityUnitPlayer += intervalCapacity;
    // The total must be new before SpawnUnit, which compares against it: a full 3 of 3 becomes 3
    // of 4 and training can start at once.
    currentCapacity = currentCapacityUnitPlayer + currentCapacityUnitADPlayer;
    SpawnUnit();
    if (Hero()) Hero()->UpdateText();
    UpdateSaves();
    UpdateText();
    ChangeText();
}

}  // namespace stackfort
