/*
 * Builds a throwaway save in a temporary folder and runs the game scene on it without a window, up
 * to a battle of two full armies. The constructor opens the store and writes the save, which takes
 * two loads of the scene: the first to ask its barracks for their limits, the second to start from
 * the finished save. A failure on the way leaves its reason in problem_, and TrainFullThenMarch
 * then refuses to run. Otherwise it steps scene and store together until the wave starts.
 */
#include "bench/LateWaveGame.h"

#include <algorithm>
#include <cstdlib>

#include "app/GameComponents.h"
#include "app/ScenesDirectory.h"
#include "army/BarracksController.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/DataView.h"
#include "platform/core/DataWriter.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeInfo.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/SaveStore.h"
#include "progress/Keys.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSeed = 9;
constexpr int kGameSceneIndex = 1;
constexpr int kPlayerBarracks = 9;
constexpr int kUnbeatableHealth = 100000000;
// Ten minutes of game time: 36000 frames of 1/60 s. Each of the two waits in TrainFullThenMarch
// counts it afresh.
constexpr int kTrainingLimit = 600 * 60;  // frames

}  // namespace

LateWaveGame::LateWaveGame(LateWaveSetup setup) : setup_(setup) {
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards. dir_
    // is set only once that succeeded, which keeps the destructor from removing anything else.
    std::string pattern = (fs::temp_directory_path() / "late-wave-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        problem_ = "no temporary folder for the save";
        return;
    }
    dir_ = pattern;
    store_ = SaveStore::Open(dir_ / "save.db").store;
    if (!store_) {
        problem_ = "the save does not open";
        return;
    }
    WriteSave();
}

LateWaveGame::~LateWaveGame() {
    // The scene holds a plain pointer to the store, so it goes first; the store goes before its
    // folder is deleted. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    scene_.reset();
    store_.reset();
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

bool LateWaveGame::Load() {
    const fs::path scenes = FindScenesDirectory();
    if (scenes.empty()) {
        problem_ = "no scene files";
        return false;
    }
    scene_ = std::make_unique<Scene>(SceneContext{store_.get(), kSeed, kGameSceneIndex});
    std::vector<std::string> errors;
    if (!LoadScene(*scene_, scenes / "game.json", errors)) {
        problem_ = "the game scene does not load: " + (errors.empty() ? "" : errors.front());
        return false;
    }
    if (!SetBarracksFields()) return false;
    Step();  // the scene's components are enabled from its first frame on
    return true;
}

// Every barracks built; the places each player barracks sells come from the scene itself.
bool LateWaveGame::WriteSave() {
    // The first batch of keys must be in place before the first Load, the capacities before the
    // second, which replaces the scene that was only asked for its limits.
    SaveStore& store = *store_;
    store.SetInt(keys::PrivacyPolicy.Name(), 1);
    store.SetInt(keys::NumberWave.Name(), setup_.wave);
    store.SetInt(keys::IsActiveWave.Name(), 1);
    store.SetInt(keys::Health.Name(), kUnbeatableHealth);
    for (int i = 0; i < kPlayerBarracks; ++i)
        store.SetInt(keys::SiteState.For("BuildBarracks" + std::to_string(i)).Name(), 1);
    if (!Load()) return false;
    for (const BarracksController* barracks : Barracks()) {
        if (barracks->Side() != TypeBuildings::Player) continue;
        const int advert = barracks->MaximumAdvertCapacity();
        // playerPlaces counts both kinds: 50 wanted with 10 advert places gives 40 regular ones.
        // Wanting 5 gives 0 regular, yet all 10 advert places are still written.
        const int regular = setup_.playerPlaces > 0 ? std::max(setup_.playerPlaces - advert, 0)
                                                    : barracks->MaximumRegularCapacity();
        store.SetInt(keys::Capacity.For(barracks->Kind()).Name(), regular);
        store.SetInt(keys::CapacityAD.For(barracks->Kind()).Name(), advert);
    }
    store.CommitFrame();
    return Load();
}

// Before the first frame, while the barracks have not read their table yet (nor are they found
// among the enabled components).
bool LateWaveGame::SetBarracksFields() {
    const TypeInfo& type = TypeInfo::Of<BarracksController>();
    const FieldInfo* table = type.FindField("capacityUnitEnemy");
    const FieldInfo* cooldown = type.FindField("cooldownSpawn");
    if (!table || !cooldown) {
        problem_ = "the barracks declare no places table or training time";
        return false;
    }
    // The table is replaced by a list with a single entry, the same number for every enemy
    // barracks.
    const DataDocument places = DataDocument::Write([&](DataWriter& out) {
        out.BeginList();
        out.Integer(setup_.enemyPlaces);
        out.EndList();
    });
    const DataDocument seconds =
        DataDocument::Write([&](DataWriter& out) { out.Number(setup_.trainingSeconds); });
    const ComponentRegistry noTypes;
    SceneLoader editor(noTypes, {});
    for (const auto& object : scene_->objects()) {
        BarracksController* barracks = object->GetComponent<BarracksController>();
        if (!barracks) continue;
        const bool enemy = barracks->Side() != TypeBuildings::Player;
        // Places go to enemy barracks only, the training time to both sides; a setting of 0 skips
        // its SetField and leaves the scene's value.
        if ((enemy && setup_.enemyPlaces > 0 &&
             !editor.SetField(*barracks, *table, places.view())) ||
            (setup_.trainingSeconds > 0.0f &&
             !editor.SetField(*barracks, *cooldown, seconds.view()))) {
            problem_ = "a barracks refuses its new places or training time: " +
                       (editor.errors().empty() ? "" : editor.errors().front());
            return false;
        }
    }
    return true;
}

void LateWaveGame::Step() {
    scene_->Step(kFrame);
    store_->CommitFrame();
}

std::vector<BarracksController*> LateWaveGame::Barracks() const {
    return scene_->FindObjectsOfType<BarracksController>();
}

size_t LateWaveGame::Units() const {
    const WaveController* waves = scene_->FindObjectOfType<WaveController>();
    return waves ? waves->AllPlayerUnits().size() + waves->AllEnemyUnits().size() : 0;
}

bool LateWaveGame::AllFull() const {
    for (const BarracksController* barracks : Barracks()) {
        if (barracks->CurrentCountAllUnit() < barracks->CurrentCapacity()) return false;
    }
    return true;
}

bool LateWaveGame::TrainFullThenMarch() {
    // problem_ is tested first because scene_ is still null when the constructor gave up early.
    if (!problem_.empty() || !scene_->FindObjectOfType<WaveController>()) return false;
    WaveController& waves = *scene_->FindObjectOfType<WaveController>();
    waves.PauseGame();
    // Set after PauseGame so that training goes on while the countdown is held.
    scene_->time().timeScale = 1.0f;
    for (int frame = 0; frame < kTrainingLimit && !AllFull(); ++frame)
        Step();
    scene_->time().timeScale = 0.0f;
    waves.ContinueGame();
    scene_->time().timeScale = 1.0f;
    for (int frame = 0; frame < kTrainingLimit && !waves.IsStartWave(); ++frame)
        Step();
    // Checked again, since either loop may have ended by running out of frames.
    return AllFull() && waves.IsStartWave();
}

}  // namespace stackfort
