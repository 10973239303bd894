// Frame overhead of the runtime: N components, each with an Update and a running routine.
// Reported as nanoseconds per component per frame; it should stay flat as N grows.

#include <benchmark/benchmark.h>

#include "platform/core/Scene.h"

namespace stackfort {
namespace {

class Busy : public Component {
public:
    static constexpr std::string_view kTypeName = "Busy";
    static void Declare(Declaration<Busy>&) {}

    void Start() override { StartRoutine(Pulse()); }
    void Update() override { accumulated += scene().time().deltaTime; }

    float accumulated = 0.0f;
    int pulses = 0;

private:
    Routine Pulse() {
        while (true) {
            co_await Wait(0.5f);
            ++pulses;
        }
    }
};

void FrameOverhead(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Scene scene;
    for (int i = 0; i < count; ++i)
        scene.CreateObject("Busy").AddComponent<Busy>();
    scene.Step(1.0f / 60.0f);
    for (auto _ : state)
        scene.Step(1.0f / 60.0f);
    const double perComponent =
        static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.counters["per_component_frame"] =
        benchmark::Counter(perComponent, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(perComponent));
}
BENCHMARK(FrameOverhead)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A wave's end destroys a whole army in one frame: the frame that does it, per object.
void MassDestruction(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        std::vector<GameObject*> doomed;
        for (int i = 0; i < count; ++i) {
            doomed.push_back(&scene.CreateObject("Busy"));
            doomed.back()->AddComponent<Busy>();
        }
        scene.Step(1.0f / 60.0f);
        state.ResumeTiming();
        for (GameObject* object : doomed)
            scene.Destroy(*object);
        scene.Step(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(MassDestruction)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stackfort
