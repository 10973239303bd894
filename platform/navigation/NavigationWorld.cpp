/*
 * Turns a scene's surfaces and obstacles into a navigation mesh and hands it to a crowd, which
 * then answers the path, position and agent calls. Baking gathers boxes from the scene, builds a
 * mesh from them and gives it to the crowd, and the first frame start triggers this if nobody has
 * baked before. The crowd exists from construction, so agents can register ahead of the mesh. Only
 * the settings and the outcome of the last bake are kept here; the mesh and the agents live in the
 * crowd.
 */
#include "platform/navigation/NavigationWorld.h"

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/navigation/detail/NavCrowd.h"
#include "platform/navigation/detail/NavMeshBuilder.h"

namespace stackfort {

namespace {

// Active itself and through all its parents, or will be once the scene is activated.
bool WillBeActive(const GameObject& object) {
    if (!object.inScene() || object.isDestroying()) return false;
    // The walk starts at the object itself, so an active child under an inactive parent passes the
    // first turn and fails the second.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (!t->gameObject().activeSelf()) return false;
    }
    return true;
}

// Boxes are given in the object's local space along with its world matrix. The last argument marks
// walkable ground (true) or an obstacle (false), and one object may contribute both kinds.
NavMeshGeometry CollectGeometry(const Scene& scene) {
    NavMeshGeometry geometry;
    for (const auto& object : scene.objects()) {
        if (!WillBeActive(*object)) continue;
        const glm::mat4& toWorld = object->transform().localToWorldMatrix();
        for (const NavMeshSurface* surface : object->GetComponents<NavMeshSurface>()) {
            if (surface->enabled()) geometry.AddBox(toWorld, surface->center, surface->size, true);
        }
        for (const NavMeshObstacle* obstacle : object->GetComponents<NavMeshObstacle>()) {
            if (obstacle->enabled())
                geometry.AddBox(toWorld, obstacle->center, obstacle->size, false);
        }
    }
    return geometry;
}

}  // namespace

// settings_ is declared before crowd_, so it is already constructed when the crowd receives it;
// keep that member order.
NavigationWorld::NavigationWorld(Scene& scene)
    : scene_(scene), crowd_(std::make_unique<NavCrowd>(settings_)) {}

// Defined here because the header only forward-declares NavCrowd, and unique_ptr needs the
// complete type to delete it.
NavigationWorld::~NavigationWorld() = default;

void NavigationWorld::Configure(Scene& scene, const Json& section,
                                const std::function<void(std::string)>& error) {
    NavigationWorld& world = scene.System<NavigationWorld>();
    // The section is read over a copy of the current settings, which is stored even if errors were
    // reported. Storing does not rebake an existing mesh.
    NavigationSettings settings = world.settings();
    ReadNavigationSettings(section, settings, error);
    world.SetSettings(settings);
}

bool NavigationWorld::Bake() {
    // Set before the outcome is known, so a failed bake also counts and is not repeated every
    // frame.
    bakeAttempted_ = true;
    std::string error;
    const NavMeshGeometry geometry = CollectGeometry(scene_);
    hasGround_ = geometry.hasGround();
    NavMeshPtr mesh = NavMeshBuilder(settings_).Build(geometry, error);
    // The old mesh goes even when the build failed, so a failed rebake leaves no outdated mesh in
    // use.
    crowd_->ReleaseMesh();
    if (mesh && !crowd_->UseMesh(std::move(mesh))) error = "could not set up the crowd";
    // An empty text means success, so this also clears the message of an earlier failure.
    bakeError_ = error;
    if (!error.empty()) crowd_->ReleaseMesh();
    return error.empty();
}

bool NavigationWorld::isBaked() const {
    return crowd_->hasMesh();
}

void NavigationWorld::OnFrameStart() {
    if (bakeAttempted_) return;
    // A scene with no ground and no agents (a menu, the loading scene) needs no mesh.
    if (!Bake() && (hasGround_ || agentCount() > 0)) LogError("navigation", "{}", bakeError_);
}

void NavigationWorld::OnUpdate(float deltaTime) {
    crowd_->Update(deltaTime);
}

std::optional<glm::vec3> NavigationWorld::NearestPoint(glm::vec3 position,
                                                       float maxDistance) const {
    return crowd_->NearestPoint(position, maxDistance);
}

std::vector<glm::vec3> NavigationWorld::FindPath(glm::vec3 from, glm::vec3 to) const {
    return crowd_->FindPath(from, to);
}

size_t NavigationWorld::agentCount() const {
    return crowd_->agentCount();
}

size_t NavigationWorld::agentsOnMeshCount() const {
    return crowd_->agentsOnMeshCount();
}

int NavigationWorld::crowdCapacity() const {
    return crowd_->capacity();
}

void NavigationWorld::Register(NavMeshAgent& agent) {
    crowd_->Register(agent);
}

void NavigationWorld::Unregister(NavMeshAgent& agent) {
    crowd_->Unregister(agent);
}

bool NavigationWorld::SetDestination(NavMeshAgent& agent, glm::vec3 target) {
    // The last argument is true only until the first bake attempt, which separates "no mesh yet"
    // from "the bake failed".
    return crowd_->SetDestination(agent, target, !bakeAttempted_);
}

void NavigationWorld::SetStopped(NavMeshAgent& agent, bool stopped) {
    crowd_->SetStopped(agent, stopped);
}

void NavigationWorld::ResetPath(NavMeshAgent& agent) {
    crowd_->ResetPath(agent);
}

bool NavigationWorld::Warp(NavMeshAgent& agent, glm::vec3 position) {
    return crowd_->Warp(agent, position);
}

bool NavigationWorld::IsOnMesh(const NavMeshAgent& agent) const {
    return crowd_->IsOnMesh(agent);
}

bool NavigationWorld::HasPath(const NavMeshAgent& agent) const {
    return crowd_->HasPath(agent);
}

bool NavigationWorld::IsPathPending(const NavMeshAgent& agent) const {
    return crowd_->IsPathPending(agent);
}

glm::vec3 NavigationWorld::Destination(const NavMeshAgent& agent) const {
    return crowd_->Destination(agent);
}

float NavigationWorld::RemainingDistance(const NavMeshAgent& agent) const {
    return crowd_->RemainingDistance(agent);
}

glm::vec3 NavigationWorld::Velocity(const NavMeshAgent& agent) const {
    return crowd_->Velocity(agent);
}

}  // namespace stackfort
