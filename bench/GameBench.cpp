// The whole game scene late in a game, headless (LateWaveGame: a save at wave 9 with every player
// barracks built and bought to its maximum, both sides' barracks trained full, a wave running).
// One iteration is one frame of 1/60 s as the headless runner steps it
// (the scene's frame and the save's commit). Counters: the median and p99 of a frame, and the
// speed against real time (frames per wall second / 60); units: both armies as the wave begins.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "bench/LateWaveGame.h"

namespace stackfort {
namespace {

using Clock = std::chrono::steady_clock;

void LateWave(benchmark::State& state) {
    LateWaveGame game;
    if (!game.problem().empty()) {
        state.SkipWithError(game.problem().c_str());
        return;
    }
    if (!game.TrainFullThenMarch()) {
        state.SkipWithError("the barracks did not train full, or no wave began");
        return;
    }
    const size_t units = game.Units();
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
