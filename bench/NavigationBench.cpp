// Navigation costs: the bake, the crowd update alone, and a battle-shaped frame where every unit
// walks a path to a random target and picks a new one on arrival.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshObstacle.h"
#include "platform/NavMeshSurface.h"
#include "platform/NavigationWorld.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A width x depth field centred on the origin with a grid of box obstacles (buildings),
// leaving lanes between them.
void BuildField(Scene& scene, float width, float depth) {
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetLocalScale({width, 1.0f, depth});
    ground.AddComponent<NavMeshSurface>();
    const float spacing = 20.0f;
    for (float x = -width / 2 + spacing; x < width / 2 - 1; x += spacing) {
        for (float z = -depth / 2 + spacing; z < depth / 2 - 1; z += spacing) {
            GameObject& building = scene.CreateObject("Building");
            building.transform().SetPosition({x, 2.0f, z});
            building.transform().SetLocalScale({6.0f, 4.0f, 6.0f});
            building.transform().SetEulerAngles({0.0f, x + z, 0.0f});
            building.AddComponent<NavMeshObstacle>();
        }
    }
}

// Units walking to random targets on the field; a unit that arrives picks another target.
class Battle {
public:
    Battle(int units, float size) : scene_(SceneContext{nullptr, 7, -1}), size_(size) {
        NavigationSettings settings;
        settings.maxAgents = units;
        scene_.System<NavigationWorld>().SetSettings(settings);
        BuildField(scene_, size, size);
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
    Scene& scene() { return scene_; }

    void Retarget() {
        for (NavMeshAgent* agent : agents_) {
            if (!agent->pathPending() && agent->remainingDistance() < 1.0f)
                agent->SetDestination(RandomPoint());
        }
    }

    void CrowdOnly() {
        Retarget();
        world().OnUpdate(kFrame);
    }

    void Frame() {
        Retarget();
        scene_.Step(kFrame);
    }

private:
    glm::vec3 RandomPoint() {
        const float half = size_ / 2 - 2;
        return {scene_.random().Range(-half, half), 0.0f, scene_.random().Range(-half, half)};
    }

    Scene scene_;
    float size_;
    std::vector<NavMeshAgent*> agents_;
};

void SetPerAgentCounters(benchmark::State& state, int agents) {
    state.counters["agents"] = agents;
    state.counters["per_agent"] = benchmark::Counter(
        agents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Bake(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    const float depth = static_cast<float>(state.range(1));
    Scene scene;
    BuildField(scene, width, depth);
    NavigationWorld& world = scene.System<NavigationWorld>();
    for (auto _ : state) {
        if (!world.Bake()) state.SkipWithError(world.bakeError().c_str());
    }
}
BENCHMARK(BM_Bake)->Args({100, 200})->Args({200, 200})->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Battle battle(units, 200.0f);
    for (auto _ : state)
        battle.CrowdOnly();
    SetPerAgentCounters(state, units);
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BattleFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Battle battle(units, 200.0f);
    for (auto _ : state)
        battle.Frame();
    SetPerAgentCounters(state, units);
}
BENCHMARK(BM_BattleFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
