#pragma once

// The field the navigation and battle benchmarks walk on, and their crowd health checks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"

namespace stackfort::bench {

constexpr float kBuildingSpacing = 20.0f;

// A size x size field centred on the origin with a grid of box obstacles (buildings), leaving
// lanes between them; with `buildingLayer` set, each building is a static box collider too.
inline void BuildField(Scene& scene, float width, float depth, int buildingLayer = -1) {
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetLocalScale({width, 1.0f, depth});
    ground.AddComponent<NavMeshSurface>();
    for (float x = -width / 2 + kBuildingSpacing; x < width / 2 - 1; x += kBuildingSpacing) {
        for (float z = -depth / 2 + kBuildingSpacing; z < depth / 2 - 1; z += kBuildingSpacing) {
            GameObject& building = scene.CreateObject("Building");
            building.transform().SetPosition({x, 2.0f, z});
            building.transform().SetLocalScale({6.0f, 4.0f, 6.0f});
            building.transform().SetEulerAngles({0.0f, x + z, 0.0f});
            building.AddComponent<NavMeshObstacle>();
            if (buildingLayer >= 0) {
                building.SetLayer(buildingLayer);
                building.AddComponent<BoxCollider>();
            }
        }
    }
}

// How many agents stand closer to another than 80% of their radii summed: the crowd's
// avoidance failing under load.
inline size_t CountOverlapping(const std::vector<NavMeshAgent*>& agents) {
    std::unordered_map<int64_t, std::vector<glm::vec3>> cells;
    auto key = [](int x, int z) { return (static_cast<int64_t>(x) << 32) ^ (z & 0xffffffff); };
    for (const NavMeshAgent* agent : agents) {
        const glm::vec3 p = agent->transform().position();
        cells[key(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)))].push_back(
            p);
    }
    const float limit = 0.8f * 2.0f * NavMeshAgent{}.radius;
    size_t overlapping = 0;
    for (const NavMeshAgent* agent : agents) {
        const glm::vec3 p = agent->transform().position();
        const int cx = static_cast<int>(std::floor(p.x)), cz = static_cast<int>(std::floor(p.z));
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

// The units' mean speed (the top speed is 3.5; stuck or jammed units pull it down) and how many
// overlap.
inline void ReportCrowd(benchmark::State& state, const std::vector<NavMeshAgent*>& agents) {
    double speeds = 0.0;
    for (const NavMeshAgent* agent : agents)
        speeds += glm::length(agent->velocity());
    state.counters["mean_speed"] = speeds / static_cast<double>(agents.size());
    state.counters["overlapping"] = static_cast<double>(CountOverlapping(agents));
}

inline void SetPerUnitCounters(benchmark::State& state, int units) {
    state.counters["units"] = units;
    state.counters["per_unit"] = benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace stackfort::bench
