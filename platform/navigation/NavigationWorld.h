#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/SceneSystem.h"
#include "platform/navigation/NavigationSettings.h"

namespace stackfort {

class NavCrowd;
class NavMeshAgent;
class Scene;

// The scene's navigation: the mesh baked from its ground (NavMeshSurface) and obstacles
// (NavMeshObstacle), and the crowd that moves its agents (NavMeshAgent) over it.
//
// The mesh is baked once, at the first frame, unless Bake was called before (the loader may,
// after loading). Agents enabled before the bake join the crowd once the mesh exists. Agents
// move in OnUpdate with the scaled frame time, so a time scale of 0 freezes them.
class NavigationWorld : public SceneSystem {
public:
    explicit NavigationWorld(Scene& scene);
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // Reader of the scene file's "navigation" section, for SceneLoader::AddSection.
    static void Configure(Scene& scene, const Json& section,
                          const std::function<void(std::string)>& error);

    // Used by the next bake, and by the crowd from then on.
    void SetSettings(const NavigationSettings& settings) { settings_ = settings; }
    const NavigationSettings& settings() const { return settings_; }

    // Bakes the mesh from the enabled surfaces and obstacles of the scene's active objects (or
    // those that will be active once the scene is activated) and puts every enabled agent on it.
    // Baking again replaces the mesh. False, with bakeError() saying why, when nothing is
    // walkable; agents then stay off the mesh.
    bool Bake();
    bool isBaked() const;
    const std::string& bakeError() const { return bakeError_; }

    // The mesh point nearest to position, if one lies within maxDistance of it.
    std::optional<glm::vec3> NearestPoint(glm::vec3 position, float maxDistance) const;
    // Corners of the shortest path over the mesh between the points nearest to from and to,
    // both ends included; empty when there is no mesh.
    std::vector<glm::vec3> FindPath(glm::vec3 from, glm::vec3 to) const;

    size_t agentCount() const;         // enabled agents
    size_t agentsOnMeshCount() const;  // of those, on the mesh
    int crowdCapacity() const;         // agent slots the crowd holds

    void OnFrameStart() override;
    void OnUpdate(float deltaTime) override;

private:
    friend class NavMeshAgent;

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, glm::vec3 target);
    void SetStopped(NavMeshAgent& agent, bool stopped);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, glm::vec3 position);
    bool IsOnMesh(const NavMeshAgent& agent) const;
    bool HasPath(const NavMeshAgent& agent) const;
    bool IsPathPending(const NavMeshAgent& agent) const;
    glm::vec3 Destination(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent) const;
    glm::vec3 Velocity(const NavMeshAgent& agent) const;

    Scene& scene_;
    NavigationSettings settings_;
    std::string bakeError_;
    bool hasGround_ = false;
    bool bakeAttempted_ = false;
    std::unique_ptr<NavCrowd> crowd_;  // holds the agents before there is a mesh too
};

}  // namespace stackfort
