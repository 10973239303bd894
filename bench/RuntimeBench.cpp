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

class Filler : public Component {
public:
    static constexpr std::string_view kTypeName = "Filler";
    static void Declare(Declaration<Filler>&) {}
};
class Needle : public Component {
public:
    static constexpr std::string_view kTypeName = "Needle";
    static void Declare(Declaration<Needle>&) {}
};

// N objects with two fillers each and one needle on the last: the scene a find-by-type for a
// rare type (the wave controller, the hero) searches.
void FillHaystack(Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        GameObject& object = scene.CreateObject("Hay");
        object.AddComponent<Filler>();
        object.AddComponent<Filler>();
    }
    scene.CreateObject("Needle").AddComponent<Needle>();
    scene.Activate();
}

// Through the scene's index by type: looks only at the components that can match.
void FindByTypeIndexed(benchmark::State& state) {
    Scene scene;
    FillHaystack(scene, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.FindObjectOfType<Needle>());
}
BENCHMARK(FindByTypeIndexed)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);

// The walk over every object that the index replaced, side by side for the ratio.
void FindByTypeScan(benchmark::State& state) {
    Scene scene;
    FillHaystack(scene, static_cast<int>(state.range(0)));
    auto scan = [&]() -> Needle* {
        for (const auto& object : scene.objects()) {
            if (!object->activeInHierarchy()) continue;
            for (const auto& component : object->components()) {
                auto* match = dynamic_cast<Needle*>(component.get());
                if (match && component->enabled()) return match;
            }
        }
        return nullptr;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(scan());
}
BENCHMARK(FindByTypeScan)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace stackfort
