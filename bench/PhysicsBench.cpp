// Physics costs the game pays every frame:
// - OverlapSphere: one radius-10 query (a turret's or a unit's target search) against N static
//   colliders spread over a 200 x 200 field.
// - KinematicTriggerStep: one fixed step with N kinematic bodies carrying trigger spheres, every
//   one moved by code before the step, as units walking the navigation mesh are.

#include <benchmark/benchmark.h>

#include <random>

#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace stackfort {
namespace {

// Times two physics workloads, each in a scene of its own that is filled and stepped once before
// the timed loop starts. Positions come from generators with fixed seeds, so a given object count
// has the same layout on every run. Each benchmark also sums what the physics world found and
// reports the average per iteration, which shows how much work lay behind a time.
constexpr float kHalfField = 100.0f;

// Braces evaluate left to right, so x takes the first draw and z the second, which keeps the
// layout repeatable for a seed.
glm::vec3 SpotOnField(std::mt19937& random) {
    std::uniform_real_distribution<float> across(-kHalfField, kHalfField);
    return {across(random), 0.0f, across(random)};
}

void OverlapSphere(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::mt19937 random(1);
    Scene scene;
    for (int i = 0; i < count; ++i) {
        GameObject& object = scene.CreateObject("Static");
        object.transform().SetPosition(SpotOnField(random));
        if (i % 2 == 0) {
            object.AddComponent<SphereCollider>().SetRadius(0.5f);
        } else {
            object.AddComponent<BoxCollider>().SetSize({1.0f, 2.0f, 1.0f});
        }
    }
    // Stepping here keeps the first step over the new colliders out of the timing.
    scene.Step(0.02f);
    std::vector<glm::vec3> centres(256);
    for (glm::vec3& centre : centres)
        centre = SpotOnField(random);
    PhysicsWorld& physics = scene.System<PhysicsWorld>();

    size_t next = 0;
    size_t found = 0;
    for (auto _ : state) {
        // The centres are drawn beforehand so that random numbers cost nothing here; after 256
        // queries the index wraps to the first again.
        auto hits = physics.OverlapSphere(centres[next++ % centres.size()], 10.0f);
        found += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found_per_query"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(OverlapSphere)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void KinematicTriggerStep(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::mt19937 random(2);
    Scene scene;
    std::vector<Transform*> units;
    std::vector<glm::vec3> headings;
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int i = 0; i < count; ++i) {
        GameObject& unit = scene.CreateObject("Unit");
        unit.transform().SetPosition(SpotOnField(random));
        unit.AddComponent<Rigidbody>().SetKinematic(true);
        auto& trigger = unit.AddComponent<SphereCollider>();
        trigger.SetRadius(0.5f);
        trigger.SetTrigger(true);
        units.push_back(&unit.transform());
        const float angle = turn(random);
        // The heading has length one, so a unit moves exactly kStride, 0.08 units, per step.
        headings.push_back({std::cos(angle), 0.0f, std::sin(angle)});
    }
    scene.Step(0.02f);
    PhysicsWorld& physics = scene.System<PhysicsWorld>();

    constexpr float kStride = 4.0f * 0.02f;  // 4 u/s
    size_t contacts = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < units.size(); ++i) {
            glm::vec3 at = units[i]->position() + headings[i] * kStride;
            // The step over the edge is still taken and only the next one turns back: from x =
            // 99.95 heading along +x, a unit goes to 100.03, then returns to 99.95.
            if (std::abs(at.x) > kHalfField || std::abs(at.z) > kHalfField) headings[i] *= -1.0f;
            units[i]->SetPosition(at);
        }
        scene.Step(0.02f);  // exactly one fixed step
        contacts += physics.contactCount();
    }
    state.counters["contacts_per_step"] =
        static_cast<double>(contacts) / static_cast<double>(state.iterations());
}
BENCHMARK(KinematicTriggerStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackfort
