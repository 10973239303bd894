#pragma once

// Private to platform/: used by NavCrowd only.

#include <DetourCrowd.h>
#include <DetourObstacleAvoidance.h>
#include <DetourProximityGrid.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

// One step of a crowd whose agents are all steered by velocity (NavCrowd plans and follows the
// paths itself), in place of the crowd's own update: the same neighbours, separation, velocity
// planning, acceleration limit, push-apart of overlaps and moves along the mesh, with the same
// rules and constants, but only what such agents need and over a dense copy of what the passes
// read. The crowd's update walks its large agents (corridor and wall boundary inline) in a dozen
// passes and checks every path against a mesh that never changes while a crowd uses it; here
// the agents are read once, stepped in the copy, and written back once.
class CrowdStep {
public:
    CrowdStep();
    ~CrowdStep();
    CrowdStep(const CrowdStep&) = delete;
    CrowdStep& operator=(const CrowdStep&) = delete;

    // `cellSize` as the crowd's neighbour grid: three times its largest agent radius.
    bool Init(int capacity, float cellSize);
    // Steps the agents in `slots` (active ones of `crowd`, each at most once).
    void Run(dtCrowd& crowd, const std::vector<int>& slots, dtNavMeshQuery& query,
             const dtQueryFilter& filter, float deltaTime);

private:
    struct GridFree {
        void operator()(dtProximityGrid* grid) const { dtFreeProximityGrid(grid); }
    };
    struct AvoidanceFree {
        void operator()(dtObstacleAvoidanceQuery* query) const {
            dtFreeObstacleAvoidanceQuery(query);
        }
    };

    static constexpr int kMaxNeighbours = DT_CROWDAGENT_MAX_NEIGHBOURS;

    // What the passes read of an agent, two cache lines.
    struct Body {
        glm::vec3 position{0.0f};
        float radius = 0.0f;
        glm::vec3 velocity{0.0f};
        float height = 0.0f;
        glm::vec3 desired{0.0f};  // as steered, before planning
        float desiredSpeed = 0.0f;
        glm::vec3 planned{0.0f};  // as planned around others
        float acceleration = 0.0f;
        glm::vec3 request{0.0f};  // the velocity NavCrowd asked for
        float range = 0.0f;       // of the neighbour search and separation
        float separation = 0.0f;  // its weight
        int slot = 0;
        unsigned char flags = 0;
        unsigned char neighbourCount = 0;
        std::array<uint16_t, kMaxNeighbours> neighbours{};       // nearest first, as bodies
        std::array<float, kMaxNeighbours> neighbourDistances{};  // squared, 2D
    };

    void Gather(dtCrowd& crowd, const std::vector<int>& slots, dtNavMeshQuery& query,
                const dtQueryFilter& filter);
    static void UpdateWalls(dtCrowdAgent& agent, dtNavMeshQuery& query,
                            const dtQueryFilter& filter);
    void FindNeighbours(Body& body, uint16_t self);
    void Steer(Body& body);
    void Avoid(Body& body, const dtCrowdAgent& agent, const dtObstacleAvoidanceParams& params);
    static void Integrate(Body& body, float deltaTime);
    void PushApart();
    void Scatter(dtCrowd& crowd, dtNavMeshQuery& query, const dtQueryFilter& filter);

    std::unique_ptr<dtProximityGrid, GridFree> grid_;
    std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceFree> avoidance_;
    int capacity_ = 0;
    float cellSize_ = 0.0f;
    std::vector<Body> bodies_;
    std::vector<glm::vec2> pushes_;  // by body, in the plane
    std::vector<uint16_t> avoiding_;
};

}  // namespace stackfort
