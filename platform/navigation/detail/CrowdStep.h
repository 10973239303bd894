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
// the agents are read once, stepped in the copy, and written back once. The crowd renews each
// agent's walls whenever it has walked a little, whether or not it plans around them; here the
// renewal is only noted (where and on which polygon) and done when the agent next plans around
// obstacles, with the same result.
class CrowdStep {
public:
    CrowdStep();
    ~CrowdStep();
    CrowdStep(const CrowdStep&) = delete;
    CrowdStep& operator=(const CrowdStep&) = delete;

    // `cellSize` as the crowd's neighbour grid: three times its largest agent radius. Every
    // slot's walls are to be renewed.
    bool Init(int capacity, float cellSize);
    // The agent in `slot` (new there, or placed anew) has its walls renewed when next needed.
    void ForgetWalls(int slot);
    // The crowd's agents moved from each old slot to `moved[old]` (-1: none there).
    void FollowLayout(const std::vector<int>& moved);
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

    // What the passes read of an agent, in 128 bytes.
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

    // Where an agent's walls were (or are to be) gathered; none yet until known.
    struct Walls {
        glm::vec3 centre{0.0f};
        dtPolyRef polygon = 0;
        bool known = false;
        bool due = false;  // to be gathered around centre from polygon
    };

    void Gather(dtCrowd& crowd, const std::vector<int>& slots);
    void NoteWalls(const dtCrowdAgent& agent, int slot);
    void RenewWalls(dtCrowdAgent& agent, int slot, dtNavMeshQuery& query,
                    const dtQueryFilter& filter);
    void FindNeighbours(Body& body, uint16_t self);
    void Steer(Body& body);
    void Avoid(Body& body, const dtLocalBoundary& walls, const dtObstacleAvoidanceParams& params);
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
    std::vector<Walls> walls_;  // by crowd slot
    std::vector<Walls> laidOut_;
};

}  // namespace stackfort
