// The whole game scene late in a game, headless: a save at wave 9 with every player barracks
// built and bought to its maximum (regular and advert places), both sides' barracks trained
// full, a wave running. One iteration is one frame of 1/60 s as the headless runner steps it
// (the scene's frame and the save's commit). Counters: the median and p99 of a frame, and the
// speed against real time (frames per wall second / 60); units: both armies as the wave begins.
//
// The hero is given health it cannot lose, so the battle is not cut short by a defeat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/ScenesDirectory.h"
#include "army/BarracksController.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"
#include "progress/Keys.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWave = 9;
constexpr int kPlayerBarracks = 9;
constexpr int kUnbeatableHealth = 100000000;
constexpr int kTrainingLimit = 600 * 60;  // frames

struct Game {
    fs::path dir;
    std::unique_ptr<SaveStore> store;
    std::unique_ptr<Scene> scene;

    Game() {
        std::string pattern = (fs::temp_directory_path() / "game-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        store = SaveStore::Open(dir / "save.db").store;
        if (!store) std::abort();
    }
    ~Game() {
        scene.reset();
        store.reset();
        fs::remove_all(dir);
    }
    void Load() {
        scene = std::make_unique<Scene>(SceneContext{store.get(), 9, 1});
        std::vector<std::string> errors;
        if (!LoadScene(*scene, FindScenesDirectory() / "game.json", errors)) std::abort();
        Step();  // the scene's components are enabled from its first frame on
    }
    void Step() {
        scene->Step(kFrame);
        store->CommitFrame();
    }
    std::vector<BarracksController*> Barracks() const {
        return scene->FindObjectsOfType<BarracksController>();
    }
    bool AllFull() const {
        for (const BarracksController* barracks : Barracks()) {
            if (barracks->CurrentCountAllUnit() < barracks->CurrentCapacity()) return false;
        }
        return true;
    }
};

// Wave 9 with every barracks built; the places each barracks sells come from the scene itself.
void WriteLateSave(Game& game) {
    SaveStore& store = *game.store;
    store.SetInt(keys::PrivacyPolicy.Name(), 1);
    store.SetInt(keys::NumberWave.Name(), kWave);
    store.SetInt(keys::IsActiveWave.Name(), 1);
    store.SetInt(keys::Health.Name(), kUnbeatableHealth);
    for (int i = 0; i < kPlayerBarracks; ++i)
        store.SetInt(keys::SiteState.For("BuildBarracks" + std::to_string(i)).Name(), 1);
    game.Load();
    for (const BarracksController* barracks : game.Barracks()) {
        if (barracks->Side() != TypeBuildings::Player) continue;
        store.SetInt(keys::Capacity.For(barracks->Kind()).Name(),
                     barracks->MaximumRegularCapacity());
        store.SetInt(keys::CapacityAD.For(barracks->Kind()).Name(),
                     barracks->MaximumAdvertCapacity());
    }
    store.CommitFrame();
    game.Load();
}

// The countdown is held, as the pause window holds it, but the clock runs on: both sides train
// full before the wave begins. False when they do not within ten minutes of game time.
bool TrainFullThenMarch(Game& game) {
    WaveController& waves = *game.scene->FindObjectOfType<WaveController>();
    waves.PauseGame();
    game.scene->time().timeScale = 1.0f;
    for (int frame = 0; frame < kTrainingLimit && !game.AllFull(); ++frame)
        game.Step();
    game.scene->time().timeScale = 0.0f;
    waves.ContinueGame();
    game.scene->time().timeScale = 1.0f;
    for (int frame = 0; frame < kTrainingLimit && !waves.IsStartWave(); ++frame)
        game.Step();
    return game.AllFull() && waves.IsStartWave();
}

void LateWave(benchmark::State& state) {
    Game game;
    WriteLateSave(game);
    if (!TrainFullThenMarch(game)) {
        state.SkipWithError("the barracks did not train full, or no wave began");
        return;
    }
    const WaveController& waves = *game.scene->FindObjectOfType<WaveController>();
    const size_t units = waves.AllPlayerUnits().size() + waves.AllEnemyUnits().size();
    std::vector<double> frames;
    frames.reserve(state.max_iterations);
    for (auto _ : state) {
        const auto start = Clock::now();
        game.Step();
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    const double totalMs = std::accumulate(frames.begin(), frames.end(), 0.0);
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
    state.counters["realtime_x"] = static_cast<double>(frames.size()) / (totalMs / 1000.0) / 60.0;
    state.counters["units"] = static_cast<double>(units);
}
// 40 s of game time: the battle of both full armies, before the enemy's last units fall.
BENCHMARK(LateWave)->Iterations(40 * 60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stackfort
