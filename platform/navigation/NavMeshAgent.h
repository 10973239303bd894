#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class NavigationWorld;

// Walks its object over the scene's navigation mesh towards a destination, steering around
// other agents. While enabled it owns the object's position: on the mesh, raised by baseOffset
// (flying units hover at that height), and, unless updateRotation is off, turns the object
// towards where it is heading. Moving the object's transform from outside teleports the agent,
// as Warp does. A disabled agent neither moves nor counts as on the mesh, and forgets its path.
class NavMeshAgent : public Component {
public:
    static constexpr std::string_view kTypeName = "NavMeshAgent";
    static void Declare(Declaration<NavMeshAgent>& d);

    float speed = 3.5f;             // units per second
    float acceleration = 8.0f;      // units per second squared
    float angularSpeed = 120.0f;    // degrees per second
    float stoppingDistance = 0.0f;  // arrival: this close to the destination
    float baseOffset = 0.0f;        // height of the object above the mesh
    float radius = 0.5f;            // kept clear of other agents
    float height = 2.0f;
    bool updateRotation = true;

    // Heads for the point of the mesh nearest to target. False when the agent is disabled or off
    // the mesh; before the mesh is baked the request waits for it.
    bool SetDestination(glm::vec3 target);
    // A stopped agent brakes and stands; Resume sets off again towards the same destination.
    void Stop();
    void Resume();
    void SetStopped(bool stopped);
    // Forgets the destination; the agent brakes and stands.
    void ResetPath();
    // Moves the agent to the mesh point nearest to position; false when none is close enough.
    bool Warp(glm::vec3 position);

    bool isStopped() const { return stopped_; }
    bool isOnNavMesh() const;
    bool hasPath() const;
    bool pathPending() const;
    // The destination on the mesh; the agent's own position when it has none.
    glm::vec3 destination() const;
    // Along the path to the destination (straight while a path is being planned); 0 without one.
    float remainingDistance() const;
    glm::vec3 velocity() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    friend class NavCrowd;

    NavigationWorld* world_ = nullptr;
    int slot_ = -1;  // this agent's entry in the world while enabled
    bool stopped_ = false;
};

}  // namespace stackfort
