// Save store throughput and frame-commit latency, on a real file in the temporary directory
// ($TMPDIR): put that on the kind of disk the game runs from.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/store/SaveStore.h"

namespace stackfort {
namespace {

namespace fs = std::filesystem;

constexpr int kKeysPerFrame = 50;

// A save in a directory of its own, removed afterwards.
class ScratchSave {
public:
    ScratchSave() {
        std::string pattern = (fs::temp_directory_path() / "savestore-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        dir_ = pattern;
        auto opened = SaveStore::Open(dir_ / "save.db");
        if (!opened.store) {
            std::abort();
        }
        store_ = std::move(opened.store);
    }
    ~ScratchSave() {
        store_.reset();
        fs::remove_all(dir_);
    }
    SaveStore& store() { return *store_; }

private:
    fs::path dir_;
    std::unique_ptr<SaveStore> store_;
};

std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back("Upgrade" + std::to_string(i));
    }
    return keys;
}

void BM_FrameBatchedWrites(benchmark::State& state) {
    ScratchSave save;
    const auto keys = Keys(kKeysPerFrame);
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (const auto& key : keys) {
            save.store().SetInt(key, value);
        }
        save.store().CommitFrame();
    }
    state.SetItemsProcessed(state.iterations() * kKeysPerFrame);
}
BENCHMARK(BM_FrameBatchedWrites)->Unit(benchmark::kMicrosecond);

void BM_TransactionPerWrite(benchmark::State& state) {
    ScratchSave save;
    const auto keys = Keys(kKeysPerFrame);
    int value = 0;
    size_t next = 0;
    for (auto _ : state) {
        save.store().SetInt(keys[next], ++value);
        save.store().CommitFrame();
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransactionPerWrite)->Unit(benchmark::kMicrosecond);

// The time CommitFrame takes for a frame with 50 changed keys. The argument is the rest of the
// frame in microseconds, spent idle: 0 is the worst case of an uncapped frame rate, 16667 is a
// game at 60 frames per second. held_frames counts commits put off while the background thread
// restarted the log (their writes go out with a later frame).
void BM_CommitFrameLatency(benchmark::State& state) {
    ScratchSave save;
    const auto keys = Keys(kKeysPerFrame);
    const auto gap = std::chrono::microseconds(state.range(0));
    std::vector<double> micros;
    micros.reserve(state.max_iterations);
    int value = 0;
    int held = 0;
    for (auto _ : state) {
        ++value;
        for (const auto& key : keys) {
            save.store().SetInt(key, value);
        }
        const auto start = std::chrono::steady_clock::now();
        save.store().CommitFrame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        held += save.store().HasUncommittedWrites() ? 1 : 0;
        if (gap.count() > 0) {
            std::this_thread::sleep_for(gap);
        }
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(fraction * micros.size()))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    state.counters["held_frames"] = held;
}
BENCHMARK(BM_CommitFrameLatency)
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Real time: about a minute.
BENCHMARK(BM_CommitFrameLatency)
    ->Arg(16667)
    ->Iterations(3'600)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
