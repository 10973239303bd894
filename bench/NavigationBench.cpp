// Navigation costs: the bake, the crowd update alone, and battle-shaped frames where every unit
// walks a path to a random target and picks a new one on arrival; with physics, each unit also
// carries a kinematic body and a trigger, and searches for enemies twice per half second with
// sphere queries, the searches spread over the steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFixedStep = 0.02f;
constexpr int kStepsPerSearch = 25;  // 0.5 s of fixed steps
constexpr float kSearchRadius = 10.0f;
constexpr int kPlayerLayer = 1;
constexpr int kEnemyLayer = 2;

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
    Battle(int units, float size, bool physics = false)
        : scene_(SceneContext{nullptr, 7, -1}), size_(size), physics_(physics) {
        NavigationSettings settings;
        settings.maxAgents = units;
        scene_.System<NavigationWorld>().SetSettings(settings);
        scene_.SetLayers({"Default", "Player", "Enemy"});
        BuildField(scene_, size, size);
        scene_.Activate();
        world().Bake();
        for (int i = 0; i < units; ++i) {
            GameObject& unit = scene_.CreateObject("Unit");
            unit.transform().SetPosition(RandomPoint());
            unit.SetLayer(i % 2 == 0 ? kPlayerLayer : kEnemyLayer);
            if (physics_) {
                unit.AddComponent<Rigidbody>().SetKinematic(true);
                auto& trigger = unit.AddComponent<SphereCollider>();
                trigger.SetTrigger(true);
                trigger.SetRadius(1.0f);
            }
            agents_.push_back(&unit.AddComponent<NavMeshAgent>());
            agents_.back()->SetDestination(RandomPoint());
        }
        // Past the start, when every unit has its first path.
        for (int frame = 0; frame < 120; ++frame)
            physics_ ? Step() : Frame();
    }

    NavigationWorld& world() { return scene_.System<NavigationWorld>(); }

    void Retarget() {
        for (NavMeshAgent* agent : agents_) {
            if (!agent->pathPending() && agent->remainingDistance() < 1.0f)
                agent->SetDestination(RandomPoint());
        }
    }

    // Checks that the crowd still works under load: the units' mean speed (the top speed is
    // 3.5; stuck or jammed units pull it down) and how many stand closer to another than 80%
    // of their radii summed.
    void Report(benchmark::State& state) {
        double speeds = 0.0;
        for (const NavMeshAgent* agent : agents_)
            speeds += glm::length(agent->velocity());
        state.counters["mean_speed"] = speeds / static_cast<double>(agents_.size());
        state.counters["overlapping"] = static_cast<double>(CountOverlapping());
        if (searches_ > 0)
            state.counters["found_per_search"] = static_cast<double>(found_) / searches_;
    }

    void CrowdOnly() {
        Retarget();
        world().OnUpdate(kFrame);
    }

    void Frame() {
        Retarget();
        scene_.Step(kFrame);
    }

    // One fixed step and one frame: the searches of this step's share of units, then the step.
    void Step() {
        Retarget();
        PhysicsWorld& physics = scene_.System<PhysicsWorld>();
        for (size_t i = step_ % kStepsPerSearch; i < agents_.size(); i += kStepsPerSearch) {
            GameObject& unit = agents_[i]->gameObject();
            const int enemy = unit.layer() == kPlayerLayer ? kEnemyLayer : kPlayerLayer;
            const glm::vec3 at = unit.transform().position();
            found_ +=
                physics.OverlapSphere(at, kSearchRadius, PhysicsWorld::LayerBit(enemy)).size();
            found_ += physics.OverlapSphere(at, kSearchRadius, PhysicsWorld::LayerBit(unit.layer()))
                          .size();
            searches_ += 2;
        }
        ++step_;
        scene_.Step(kFixedStep);
    }

private:
    glm::vec3 RandomPoint() {
        const float half = size_ / 2 - 2;
        return {scene_.random().Range(-half, half), 0.0f, scene_.random().Range(-half, half)};
    }

    size_t CountOverlapping() const {
        std::unordered_map<int64_t, std::vector<glm::vec3>> cells;
        auto key = [](int x, int z) { return (static_cast<int64_t>(x) << 32) ^ (z & 0xffffffff); };
        for (const NavMeshAgent* agent : agents_) {
            const glm::vec3 p = agent->transform().position();
            cells[key(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)))]
                .push_back(p);
        }
        const float limit = 0.8f * 2.0f * NavMeshAgent{}.radius;
        size_t overlapping = 0;
        for (const NavMeshAgent* agent : agents_) {
            const glm::vec3 p = agent->transform().position();
            const int cx = static_cast<int>(std::floor(p.x)),
                      cz = static_cast<int>(std::floor(p.z));
            bool close = false;
            for (int dx = -1; dx <= 1 && !close; ++dx) {
                for (int dz = -1; dz <= 1 && !close; ++dz) {
                    auto found = cells.find(key(cx + dx, cz + dz));
                    if (found == cells.end()) continue;
                    for (const glm::vec3& q : found->second) {
                        const float d = glm::distance(glm::vec2(p.x, p.z), glm::vec2(q.x, q.z));
                        close = close || (d > 0.0f && d < limit);
                    }
                }
            }
            overlapping += close ? 1 : 0;
        }
        return overlapping;
    }

    Scene scene_;
    float size_;
    bool physics_;
    std::vector<NavMeshAgent*> agents_;
    size_t step_ = 0;
    size_t found_ = 0;
    size_t searches_ = 0;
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
    battle.Report(state);
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BattleFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Battle battle(units, 200.0f);
    for (auto _ : state)
        battle.Frame();
    SetPerAgentCounters(state, units);
    battle.Report(state);
}
BENCHMARK(BM_BattleFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BattleStepWithPhysics(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Battle battle(units, 200.0f, true);
    for (auto _ : state)
        battle.Step();
    SetPerAgentCounters(state, units);
    battle.Report(state);
}
BENCHMARK(BM_BattleStepWithPhysics)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
