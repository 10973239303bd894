/*
 * Forwards an agent's requests and queries to the scene's NavigationWorld, with which it registers
 * in OnEnable. That call must come first because it sets world_; slot_ starts at -1, and the other
 * methods reach world_ only when it is 0 or more. Without a slot, SetDestination and Warp return
 * false and the queries give neutral values.
 */
#include "platform/navigation/NavMeshAgent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavigationWorld.h"

namespace stackfort {

void NavMeshAgent::Declare(Declaration<NavMeshAgent>& d) {
    d.Field("speed", &NavMeshAgent::speed)
        .Min(0)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Min(0)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Min(0)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Min(0)
        .Field("baseOffset", &NavMeshAgent::baseOffset)
        .Field("radius", &NavMeshAgent::radius)
        .Min(0)
        .Field("height", &NavMeshAgent::height)
        .Min(0)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("isStopped", &NavMeshAgent::stopped_)
        .Operation("SetDestination", &NavMeshAgent::SetDestination)
        .Operation("Stop", &NavMeshAgent::Stop)
        .Operation("Resume", &NavMeshAgent::Resume)
        .Operation("ResetPath", &NavMeshAgent::ResetPath)
        .Operation("Warp", &NavMeshAgent::Warp);
}

void NavMeshAgent::OnEnable() {
    world_ = &scene().System<NavigationWorld>();
    world_->Register(*this);
}

// Without a slot there is no entry to remove, so the world is left alone.
void NavMeshAgent::OnDisable() {
    if (slot_ >= 0) world_->Unregister(*this);
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    return slot_ >= 0 && world_->SetDestination(*this, target);
}

void NavMeshAgent::Stop() {
    SetStopped(true);
}

void NavMeshAgent::Resume() {
    SetStopped(false);
}

// The flag is stored even without a slot, so stopping a disabled agent is remembered. Repeating
// the current state returns early and doesn't reach the world.
void NavMeshAgent::SetStopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    if (slot_ >= 0) world_->SetStopped(*this, stopped);
}

void NavMeshAgent::ResetPath() {
    if (slot_ >= 0) world_->ResetPath(*this);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
    return slot_ >= 0 && world_->Warp(*this, position);
}

bool NavMeshAgent::isOnNavMesh() const {
    return slot_ >= 0 && world_->IsOnMesh(*this);
}

bool NavMeshAgent::hasPath() const {
    return slot_ >= 0 && world_->HasPath(*this);
}

bool NavMeshAgent::pathPending() const {
    return slot_ >= 0 && world_->IsPathPending(*this);
}

// Without a slot the object's own position stands in, which agrees with remainingDistance giving
// 0.
glm::vec3 NavMeshAgent::destination() const {
    return slot_ >= 0 ? world_->Destination(*this) : transform().position();
}

float NavMeshAgent::remainingDistance() const {
    return slot_ >= 0 ? world_->RemainingDistance(*this) : 0.0f;
}

glm::vec3 NavMeshAgent::velocity() const {
    return slot_ >= 0 ? world_->Velocity(*this) : glm::vec3{0.0f};
}

}  // namespace stackfort
