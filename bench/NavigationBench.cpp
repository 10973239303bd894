// Navigation costs: the bake, the crowd update alone, and frames where every unit walks a path
// to a random target and picks a new one on arrival. The whole battle, with physics, is
// BattleBench.

#include <benchmark/benchmark.h>

#include <vector>

#include "BattleField.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavigationWorld.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Units walking to random targets on the field; a unit that arrives picks another target.
class Walkers {
public:
    Walkers(int units, float size) : scene_(SceneContext{nullptr, 7, -1}), size_(size) {
        NavigationSettings settings;
        settings.maxAgents = units;
        scene_.System<NavigationWorld>().SetSettings(settings);
        bench::BuildField(scene_, size, size);
        scene_.Activate();
        world().Bake();
        for (int i = 0; i < units; ++i) {
            GameObject& unit = scene_.CreateObject("Unit");
            unit.transform().SetPosition(RandomPoint());
            agents_.push_back(&unit.AddComponent<NavMeshAgent>());
            agents_.back()->SetDestination(RandomPoint());
        }
        // Past the start, when every unit has its first path.
        for (int frame = 0; frame < 120; ++frame)
            Frame();
    }

    NavigationWorld& world() { return scene_.System<NavigationWorld>(); }
    const std::vector<NavMeshAgent*>& agents() const { return agents_; }

    void CrowdOnly() {
        Retarget();
        world().OnUpdate(kFrame);
    }

    void Frame() {
        Retarget();
        scene_.Step(kFrame);
    }

private:
    void Retarget() {
        for (NavMeshAgent* agent : agents_) {
            if (!agent->pathPending() && agent->remainingDistance() < 1.0f)
                agent->SetDestination(RandomPoint());
        }
    }

    glm::vec3 RandomPoint() {
        const float half = size_ / 2 - 2;
        return {scene_.random().Range(-half, half), 0.0f, scene_.random().Range(-half, half)};
    }

    Scene scene_;
    float size_;
    std::vector<NavMeshAgent*> agents_;
};

void BM_Bake(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    const float depth = static_cast<float>(state.range(1));
    Scene scene;
    bench::BuildField(scene, width, depth);
    NavigationWorld& world = scene.System<NavigationWorld>();
    for (auto _ : state) {
        if (!world.Bake()) state.SkipWithError(world.bakeError().c_str());
    }
}
BENCHMARK(BM_Bake)->Args({100, 200})->Args({200, 200})->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Walkers walkers(units, 200.0f);
    for (auto _ : state)
        walkers.CrowdOnly();
    bench::SetPerUnitCounters(state, units);
    bench::ReportCrowd(state, walkers.agents());
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WalkFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Walkers walkers(units, 200.0f);
    for (auto _ : state)
        walkers.Frame();
    bench::SetPerUnitCounters(state, units);
    bench::ReportCrowd(state, walkers.agents());
}
BENCHMARK(BM_WalkFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
