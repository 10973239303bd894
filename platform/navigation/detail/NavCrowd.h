#pragma once

// Private to platform/: the Detour side of NavigationWorld, which alone includes it.

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Object.h"
#include "platform/navigation/NavigationSettings.h"
#include "platform/navigation/detail/CrowdLayout.h"
#include "platform/navigation/detail/CrowdStep.h"
#include "platform/navigation/detail/NavMeshBuilder.h"

namespace stackfort {

class NavMeshAgent;
class Transform;

// The agents of a navigation world on Detour's crowd. The crowd keeps the agents; CrowdStep
// steps them around neighbours and along the mesh in place of the crowd's own update. This adds
// what the game expects of an agent around it: whole paths planned at once and followed here
// (the crowd is handed the velocity towards the next turn, so it never walks a corridor of its
// own), braking to the stopping distance, standing agents taken out of the avoidance planning,
// transforms written back and read for teleports, and a crowd that grows.
class NavCrowd {
public:
    explicit NavCrowd(const NavigationSettings& settings);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Agents leave the old mesh (keeping their destinations) and join the new one.
    void ReleaseMesh();
    bool UseMesh(NavMeshPtr baked);
    bool hasMesh() const { return crowd_ != nullptr; }

    void Register(NavMeshAgent& component);
    void Unregister(NavMeshAgent& component);
    // Before there is a mesh, a destination waits for it when one is still to come.
    bool SetDestination(NavMeshAgent& component, glm::vec3 target, bool meshComing);
    void SetStopped(NavMeshAgent& component, bool stopped);
    void ResetPath(NavMeshAgent& component);
    bool Warp(NavMeshAgent& component, glm::vec3 position);
    bool IsOnMesh(const NavMeshAgent& component) const;
    bool HasPath(const NavMeshAgent& component) const;
    bool IsPathPending(const NavMeshAgent& component) const;
    glm::vec3 Destination(const NavMeshAgent& component) const;
    float RemainingDistance(const NavMeshAgent& component) const;
    glm::vec3 Velocity(const NavMeshAgent& component) const;

    void Update(float deltaTime);

    std::optional<glm::vec3> NearestPoint(glm::vec3 position, float maxDistance) const;
    std::vector<glm::vec3> FindPath(glm::vec3 from, glm::vec3 to) const;
    size_t agentCount() const { return agents_.size(); }
    size_t agentsOnMeshCount() const;
    int capacity() const { return capacity_; }

private:
    struct CrowdFree {
        void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
    };
    struct QueryFree {
        void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
    };

    static constexpr int kMaxCorners = DT_CROWDAGENT_MAX_CORNERS;

    // What every frame's passes read of an agent fills its first two cache lines (the flags, the
    // position written, the corners' state, the values handed to the crowd, the path and its
    // end); the corners follow from the third, what was asked for last.
    struct Agent {
        NavMeshAgent* component = nullptr;
        Transform* transform = nullptr;  // the component's
        int crowdIndex = -1;             // -1: off the mesh
        bool walking = false;            // the crowd steers it along a path
        unsigned char flags = 0;         // the crowd's steering flags for it
        bool hasDestination = false;
        bool pathPending = false;
        bool queued = false;
        bool arrived = false;
        bool pathCutShort = false;  // the planner gave up before the destination
        bool cornersStale = true;
        glm::vec3 written{0.0f};  // where the agent last put its transform
        dtPolyRef pathStart = 0;  // its first polygon, checked every frame
        int cornerCount = 0;
        uint64_t cornersFrame = 0;
        // The values last handed to the crowd.
        float maxSpeed = 0.0f;
        float acceleration = 0.0f;
        float radius = 0.0f;
        float height = 0.0f;
        glm::vec3 destination{0.0f};
        dtPolyRef destinationRef = 0;  // 0 until the destination is on the mesh
        std::vector<dtPolyRef> path;   // the planned path, from the agent's polygon on
        // The next turns along the path (the last may be its end), found every few frames.
        std::array<unsigned char, kMaxCorners> cornerFlags{};
        std::array<float, kMaxCorners * 3> corners{};
        glm::vec3 requested{0.0f};  // as asked, before it snapped to the mesh
    };

    Agent& Of(const NavMeshAgent& component);
    const Agent& Of(const NavMeshAgent& component) const;

    // Crowd set-up.
    bool InitCrowd(int slots);
    bool Grow();
    dtCrowdAgentParams CrowdParams(Agent& agent, unsigned char flags);
    void PushParams(Agent& agent, unsigned char flags);

    // Joining and leaving the mesh.
    bool FindNearest(glm::vec3 center, glm::vec3 extents, dtPolyRef& ref, float* nearest) const;
    bool FindPlacement(const NavMeshAgent& c, glm::vec3 objectPosition, dtPolyRef& ref,
                       float* nearest) const;
    int AddToCrowd(Agent& agent, const float* position);
    bool Attach(Agent& agent);
    bool PlaceAt(Agent& agent, glm::vec3 objectPosition);
    void MoveInCrowd(Agent& agent, dtPolyRef ref, const float* position);
    void Detach(Agent& agent);
    void SetWalking(Agent& agent, bool walking);

    // Destinations and paths.
    bool AimAt(Agent& agent);
    void QueuePath(Agent& agent);
    void PlanQueuedPaths(int budget);
    void PlanPath(Agent& agent);
    glm::vec3 PolygonCentre(dtPolyRef ref) const;
    bool Adjacent(dtPolyRef a, dtPolyRef b) const;
    void FollowPath(Agent& agent);
    bool TrackPolygon(Agent& agent);
    bool CornersDue(const Agent& agent) const;
    void FindCorners(Agent& agent);
    bool SeekShortcut(Agent& agent);
    bool OnLastStretch(const Agent& agent) const;
    float RemainingDistance(const Agent& agent) const;

    // The frame.
    void Prepare(Agent& agent);
    void Steer(Agent& agent);
    float SpeedLimit(const Agent& agent) const;
    unsigned char SteeringFlags(const Agent& agent) const;
    bool OnCollisionCourse(const dtCrowdAgent& a) const;
    bool IsArriving(const Agent& agent) const;
    void Finish(Agent& agent, float deltaTime);
    void WritePose(Agent& agent, float deltaTime);
    void WritePosition(Agent& agent);
    void CollectSlots();
    void LayOut();
    void FollowCrowdOrder();

    const NavigationSettings& settings_;
    NavMeshPtr mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryFree> query_;
    std::unique_ptr<dtCrowd, CrowdFree> crowd_;
    dtQueryFilter filter_;
    int capacity_ = 0;
    uint64_t frame_ = 0;
    std::vector<Agent> agents_;
    std::deque<Ref<NavMeshAgent>> pathQueue_;
    std::vector<dtPolyRef> planned_;
    CrowdLayout layout_;
    CrowdStep step_;
    std::vector<int> slots_;  // the crowd's slots in use, for the step and the layout
};

}  // namespace stackfort
