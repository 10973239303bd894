// The battle, one fixed step (and its frame) at a time, as the game runs it:
// - units of two sides (two layers) walk the baked field of buildings (navigation obstacles and
//   static box colliders) with crowd avoidance, each with a kinematic body, a solid body collider
//   and a trigger; a unit that arrives picks another random destination within 50 units, so
//   all keep walking (the crowd's costliest case) and fight around where they are;
// - every 0.5 s each unit searches around itself with two sphere overlaps (preferred targets,
//   then all targets), and 0.25 s later checks the distance to its target and fires when in
//   range; the searches and checks are spread over the steps; every step each unit turns
//   towards its target;
// - shots are kinematic bodies with continuous detection flying straight for 2 s, destroyed by
//   their first touch of a unit of the other side or of a building; at most 15% as many fly as
//   there are units.
// BM_Battle packs more units on one 200 x 200 field; BM_BattleConstantDensity grows the field
// with the units (the walks stay as long), so the cost per unit should stay nearly flat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BattleField.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace stackfort {
namespace {

constexpr float kFixedStep = 0.02f;
constexpr int kStepsPerSearch = 25;  // 0.5 s
constexpr float kSearchRadius = 10.0f;
constexpr float kShotRange = 10.0f;
constexpr float kShotSpeed = 20.0f;
constexpr float kShotLife = 2.0f;
constexpr float kShotShare = 0.15f;   // shots in flight per unit, at most
constexpr float kTurnSpeed = 360.0f;  // degrees per second
constexpr float kUnitsPerSquare = 1000.0f / (200.0f * 200.0f);
constexpr float kRoaming = 50.0f;  // how far away along each axis a next destination may be

enum Layer { kDefault, kBuilding, kPlayer, kEnemy, kPlayerShot, kEnemyShot, kLayerCount };

class Battle;

// Flies straight ahead until its life ends or it touches what its layer meets.
class Shot : public Component {
public:
    static constexpr std::string_view kTypeName = "Shot";
    static void Declare(Declaration<Shot>&) {}

    Battle* battle = nullptr;

    void Start() override { scene().Destroy(gameObject(), kShotLife); }
    void Update() override {
        transform().Translate(transform().forward() * kShotSpeed * scene().time().deltaTime);
    }
    void OnCollisionEnter(Collider& other) override;
    void OnDestroy() override;
};

class Battle {
public:
    Battle(int units, float size) : size_(size), scene_(SceneContext{nullptr, 7, -1}) {
        NavigationSettings settings;
        settings.maxAgents = units;
        scene_.System<NavigationWorld>().SetSettings(settings);
        scene_.SetLayers({"Default", "Building", "Player", "Enemy", "PlayerShot", "EnemyShot"});
        SetUpLayers();
        bench::BuildField(scene_, size, size, kBuilding);
        scene_.Activate();
        scene_.System<NavigationWorld>().Bake();
        for (int i = 0; i < units; ++i)
            AddUnit(i % 2);
        maxShots_ = static_cast<int>(kShotShare * static_cast<float>(units));
        // Past the start: every unit has its first path and the shots have reached their number.
        for (int step = 0; step < 150; ++step)
            Step();
        steps_ = searches_ = found_ = fired_ = hits_ = inFlight_ = 0;
    }

    void Step() {
        Retarget();
        const size_t phase = step_ % kStepsPerSearch;
        for (size_t i = phase; i < units_.size(); i += kStepsPerSearch)
            Search(units_[i]);
        const size_t checkPhase = (step_ + kStepsPerSearch / 2) % kStepsPerSearch;
        for (size_t i = checkPhase; i < units_.size(); i += kStepsPerSearch)
            CheckDistance(units_[i]);
        for (Unit& unit : units_)
            Turn(unit);
        scene_.Step(kFixedStep);
        ++step_;
        ++steps_;
        inFlight_ += static_cast<size_t>(shots_);
    }

    void Report(benchmark::State& state) const {
        std::vector<NavMeshAgent*> agents;
        for (const Unit& unit : units_)
            agents.push_back(unit.agent);
        bench::ReportCrowd(state, agents);
        const double seconds = static_cast<double>(steps_) * kFixedStep;
        state.counters["found_per_search"] = static_cast<double>(found_) / searches_;
        state.counters["shots_flying"] = static_cast<double>(inFlight_) / steps_;
        state.counters["fired_per_s"] = static_cast<double>(fired_) / seconds;
        state.counters["hits_per_s"] = static_cast<double>(hits_) / seconds;
    }

    void ShotHit() { ++hits_; }
    void ShotGone() { --shots_; }

private:
    struct Unit {
        NavMeshAgent* agent;
        Transform* transform;
        int side;                           // 0 the player's, 1 the enemy's
        const Transform* target = nullptr;  // units and buildings outlive the battle here
    };

    // Shots meet only the other side's units and the buildings.
    void SetUpLayers() {
        PhysicsWorld& physics = scene_.System<PhysicsWorld>();
        for (int layer = 0; layer < kLayerCount; ++layer) {
            physics.SetLayerCollision(kPlayerShot, layer, layer == kEnemy || layer == kBuilding);
            physics.SetLayerCollision(kEnemyShot, layer, layer == kPlayer || layer == kBuilding);
        }
    }

    void AddUnit(int side) {
        GameObject& object = scene_.CreateObject("Unit");
        object.transform().SetPosition(RandomPoint());
        object.SetLayer(kPlayer + side);
        object.AddComponent<Rigidbody>().SetKinematic(true);
        auto& body = object.AddComponent<CapsuleCollider>();
        body.SetCenter({0.0f, 1.0f, 0.0f});
        auto& trigger = object.AddComponent<SphereCollider>();
        trigger.SetTrigger(true);
        trigger.SetRadius(1.0f);
        trigger.SetCenter({0.0f, 1.0f, 0.0f});
        auto& agent = object.AddComponent<NavMeshAgent>();
        agent.updateRotation = false;  // the unit turns itself, towards its target
        agent.SetDestination(PointNear(object.transform().position()));
        units_.push_back({&agent, &object.transform(), side});
    }

    void Retarget() {
        for (Unit& unit : units_) {
            NavMeshAgent& agent = *unit.agent;
            if (!agent.pathPending() && agent.remainingDistance() < 1.0f)
                agent.SetDestination(PointNear(unit.transform->position()));
        }
    }

    // The preferred targets first, then every target; the last one found is taken.
    void Search(Unit& unit) {
        PhysicsWorld& physics = scene_.System<PhysicsWorld>();
        const uint32_t opponents = PhysicsWorld::LayerBit(kEnemy - unit.side);
        const uint32_t targets = opponents | PhysicsWorld::LayerBit(kBuilding);
        const glm::vec3 at = unit.transform->position();
        physics.OverlapSphere(at, kSearchRadius, preferred_, opponents, false);
        physics.OverlapSphere(at, kSearchRadius, all_, targets, false);
        if (!all_.empty()) unit.target = &all_.back()->transform();
        found_ += preferred_.size() + all_.size();
        searches_ += 2;
    }

    void CheckDistance(const Unit& unit) {
        if (!unit.target || shots_ >= maxShots_) return;
        const glm::vec3 from = unit.transform->position();
        const glm::vec3 to = unit.target->position();
        if (glm::distance(from, to) <= kShotRange) Fire(unit, from, to);
    }

    void Fire(const Unit& unit, glm::vec3 from, glm::vec3 to) {
        const glm::vec3 muzzle = from + glm::vec3(0.0f, 1.0f, 0.0f);
        GameObject& object = scene_.CreateObject("Shot");
        object.transform().SetPositionAndRotation(
            muzzle, math::LookRotation(to + glm::vec3(0.0f, 1.0f, 0.0f) - muzzle));
        object.SetLayer(kPlayerShot + unit.side);
        auto& body = object.AddComponent<Rigidbody>();
        body.SetKinematic(true);
        body.SetContinuousDetection(true);
        object.AddComponent<SphereCollider>().SetRadius(0.15f);
        object.AddComponent<Shot>().battle = this;
        ++shots_;
        ++fired_;
    }

    void Turn(const Unit& unit) {
        Transform& t = *unit.transform;
        glm::vec3 heading =
            unit.target ? unit.target->position() - t.position() : unit.agent->velocity();
        heading.y = 0.0f;
        if (math::Magnitude(heading) < 0.1f) return;
        const glm::quat current = t.rotation();
        const glm::quat turned =
            math::RotateTowards(current, math::LookRotation(heading), kTurnSpeed * kFixedStep);
        if (turned != current) t.SetRotation(turned);
    }

    glm::vec3 RandomPoint() {
        const float half = size_ / 2 - 2;
        return {scene_.random().Range(-half, half), 0.0f, scene_.random().Range(-half, half)};
    }

    glm::vec3 PointNear(glm::vec3 at) {
        const float half = size_ / 2 - 2;
        const auto near = [&](float x) {
            return std::clamp(x + scene_.random().Range(-kRoaming, kRoaming), -half, half);
        };
        return {near(at.x), 0.0f, near(at.z)};
    }

    float size_;
    std::vector<Unit> units_;
    std::vector<Collider*> preferred_;
    std::vector<Collider*> all_;
    int shots_ = 0;
    int maxShots_ = 0;
    size_t step_ = 0;
    // Counted from the end of the warm-up.
    size_t steps_ = 0;
    size_t searches_ = 0;
    size_t found_ = 0;
    size_t fired_ = 0;
    size_t hits_ = 0;
    size_t inFlight_ = 0;
    Scene scene_;  // last: its shots report to the members above while it tears down
};

void Shot::OnCollisionEnter(Collider&) {
    if (gameObject().isDestroying()) return;  // a second touch in the same step
    battle->ShotHit();
    scene().Destroy(gameObject());
}

void Shot::OnDestroy() {
    battle->ShotGone();
}

void RunBattle(benchmark::State& state, int units, float size) {
    Battle battle(units, size);
    for (auto _ : state)
        battle.Step();
    bench::SetPerUnitCounters(state, units);
    state.counters["field"] = size;
    battle.Report(state);
}

void BM_Battle(benchmark::State& state) {
    RunBattle(state, static_cast<int>(state.range(0)), 200.0f);
}
BENCHMARK(BM_Battle)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BattleConstantDensity(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    RunBattle(state, units, std::sqrt(static_cast<float>(units) / kUnitsPerSquare));
}
BENCHMARK(BM_BattleConstantDensity)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
