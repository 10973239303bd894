#include "platform/navigation/detail/NavCrowd.h"

// Sections: mesh and crowd set-up; agents joining and leaving; destinations and paths; the
// frame; the world's requests.

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/navigation/NavMeshAgent.h"

namespace stackfort {

namespace {

// The next turns are looked for over this many polygons of the path: finding them costs in
// proportion, and the steering needs only the next two.
constexpr size_t kCorridorWindow = 5;
constexpr int kMaxPathPolygons = 2048;
constexpr int kPathNodes = 4096;
// Turns are found again when the agent enters another polygon, comes near the next turn, or
// after this many frames (avoidance may have pushed it aside).
constexpr uint64_t kCornerInterval = 8;
// Closer than this to a turn (2D) the agent stands on it.
constexpr float kOnCorner = 0.01f;
// Shortcuts across the path (a raycast towards the turn after next) are sought for each agent
// every few frames, over at most this many polygons.
constexpr uint64_t kShortcutInterval = 8;
constexpr int kShortcutPolygons = 32;
// Below this the crowd's own slow-down near the goal would take long to close the gap.
constexpr float kArrivalTolerance = 0.05f;
// Slower than this an agent keeps its heading: it is being nudged, not walking.
constexpr float kTurnSpeed = 0.1f;
// Rotations this close (as a quaternion dot product) already face the same way.
constexpr float kFacingDot = 0.9999999f;
// A transform further than this from where the agent put it was moved by someone else.
constexpr float kMovedTolerance = 1e-3f;
// Destinations snap to the mesh from any distance; the search box grows up to this.
constexpr float kUnlimitedDistance = 1e5f;
constexpr float kFirstSearchExtent = 2.0f;
// A crowd this large outgrows the caches; every so many frames its agents are laid out in the
// crowd in the order of where they stand (CrowdLayout). Walking agents drift apart slowly.
constexpr size_t kLaidOutCrowd = 256;
constexpr uint64_t kLayoutInterval = 128;

// Walking agents plan their velocity around neighbours (and then walls too), the costliest part
// of the crowd; with no neighbour on a collision course (as of the last frame) there is nothing
// to plan around: the path already keeps a radius off the walls, as the bake did. Standing agents
// are only pushed out of overlaps. On the last stretch avoidance is left out: it keeps an agent a
// radius off the walls, so a destination by a wall could never be reached.
// A neighbour passing closer than this many times the two radii summed is planned around.
constexpr float kCourseReach = 1.5f;
constexpr unsigned char kSteeringFlags = DT_CROWD_SEPARATION;
constexpr unsigned char kAvoidingFlags = kSteeringFlags | DT_CROWD_OBSTACLE_AVOIDANCE;
constexpr unsigned char kStandingFlags = 0;
constexpr float kNoVelocity[3] = {0.0f, 0.0f, 0.0f};

glm::vec3 ToGlm(const float* v) {
    return {v[0], v[1], v[2]};
}

float Distance2D(const float* a, const float* b) {
    return glm::length(glm::vec2(a[0] - b[0], a[2] - b[2]));
}

// Towards the next turn, cutting the corner towards the one after it, as the crowd's own
// anticipated turns do.
glm::vec3 SteerDirection(const float* position, const float* corners, int count) {
    if (count == 0) return glm::vec3(0.0f);
    const float* next = corners;
    const float* after = &corners[std::min(1, count - 1) * 3];
    const glm::vec2 toNext{next[0] - position[0], next[2] - position[2]};
    glm::vec2 toAfter{after[0] - position[0], after[2] - position[2]};
    const float afterLength = glm::length(toAfter);
    if (afterLength > 0.001f) toAfter /= afterLength;
    const glm::vec2 direction = toNext - toAfter * glm::length(toNext) * 0.5f;
    const float length = glm::length(direction);
    if (length < 1e-6f) return glm::vec3(0.0f);
    return {direction.x / length, 0.0f, direction.y / length};
}

// A top-level object's world pose is its local one, without building its matrix.
glm::vec3 WorldPosition(const Transform& t) {
    return t.parent() ? t.position() : t.localPosition();
}
glm::quat WorldRotation(const Transform& t) {
    return t.parent() ? t.rotation() : t.localRotation();
}

// Turning about the vertical only, from `current` towards the horizontal part of velocity.
bool Turned(const float* velocity, glm::quat current, float maxDegrees, glm::quat& turned) {
    const glm::vec2 heading{velocity[0], velocity[2]};
    const float speed = glm::length(heading);
    if (speed < kTurnSpeed) return false;
    // The half-angle form of the yaw that turns +Z to the heading, without trigonometry.
    const float cosYaw = heading.y / speed;
    const float sinHalf =
        std::copysign(std::sqrt(std::max(0.0f, 0.5f * (1.0f - cosYaw))), heading.x);
    const glm::quat target{std::sqrt(std::max(0.0f, 0.5f * (1.0f + cosYaw))), 0.0f, sinHalf, 0.0f};
    if (std::abs(glm::dot(current, target)) > kFacingDot) return false;
    turned = math::RotateTowards(current, target, maxDegrees);
    return true;
}

}  // namespace

NavCrowd::NavCrowd(const NavigationSettings& settings)
    : settings_(settings), planned_(kMaxPathPolygons) {}

NavCrowd::~NavCrowd() {
    for (Agent& agent : agents_)
        agent.component->slot_ = -1;
}

NavCrowd::Agent& NavCrowd::Of(const NavMeshAgent& component) {
    return agents_[static_cast<size_t>(component.slot_)];
}

const NavCrowd::Agent& NavCrowd::Of(const NavMeshAgent& component) const {
    return agents_[static_cast<size_t>(component.slot_)];
}

// ---- Mesh and crowd set-up ----

void NavCrowd::ReleaseMesh() {
    for (Agent& agent : agents_) {
        agent.crowdIndex = -1;
        agent.walking = false;
        agent.pathPending = agent.hasDestination;
        agent.queued = false;
        agent.destinationRef = 0;
    }
    pathQueue_.clear();
    crowd_.reset();
    query_.reset();
    mesh_.reset();
}

bool NavCrowd::UseMesh(NavMeshPtr baked) {
    mesh_ = std::move(baked);
    query_.reset(dtAllocNavMeshQuery());
    crowd_.reset(dtAllocCrowd());
    if (!query_ || dtStatusFailed(query_->init(mesh_.get(), kPathNodes)) || !crowd_) return false;
    if (!InitCrowd(std::max<int>(settings_.maxAgents, static_cast<int>(agents_.size()))))
        return false;
    for (Agent& agent : agents_) {
        if (!Attach(agent)) {
            agent.hasDestination = false;
            agent.pathPending = false;
        } else if (agent.hasDestination) {
            AimAt(agent);
        }
    }
    return true;
}

bool NavCrowd::InitCrowd(int slots) {
    capacity_ = slots;
    // The step's neighbour grid has cells of three times this radius: twelve agent radii, as
    // wide as the box an agent searches for neighbours (six radii each way) at the default
    // range, so a search looks into four cells rather than nine smaller ones.
    const float largestRadius = std::max(settings_.agentRadius * 4.0f, 0.1f);
    if (!crowd_->init(slots, largestRadius, mesh_.get()) ||
        !step_.Init(slots, largestRadius * 3.0f)) {
        return false;
    }
    dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = static_cast<unsigned char>(settings_.avoidanceDivisions);
    avoidance.adaptiveRings = static_cast<unsigned char>(settings_.avoidanceRings);
    avoidance.adaptiveDepth = static_cast<unsigned char>(settings_.avoidanceDepth);
    crowd_->setObstacleAvoidanceParams(0, &avoidance);
    return true;
}

// The crowd has a fixed number of slots: a full crowd is rebuilt twice as large, its agents
// put back where they stood and their paths planned again.
bool NavCrowd::Grow() {
    std::vector<std::array<float, 6>> kept;
    for (const Agent& agent : agents_) {
        if (agent.crowdIndex < 0) continue;
        const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
        kept.push_back({a->npos[0], a->npos[1], a->npos[2], a->vel[0], a->vel[1], a->vel[2]});
    }
    if (!InitCrowd(capacity_ * 2)) {
        for (Agent& agent : agents_)
            Detach(agent);  // the old crowd is gone
        return false;
    }
    size_t next = 0;
    for (Agent& agent : agents_) {
        if (agent.crowdIndex < 0) continue;
        const auto& saved = kept[next++];
        agent.walking = false;
        agent.crowdIndex = AddToCrowd(agent, saved.data());
        if (agent.crowdIndex < 0) continue;
        dtVcopy(crowd_->getEditableAgent(agent.crowdIndex)->vel, saved.data() + 3);
        if (agent.hasDestination && !agent.arrived) QueuePath(agent);
    }
    return true;
}

dtCrowdAgentParams NavCrowd::CrowdParams(Agent& agent, unsigned char flags) {
    const NavMeshAgent& c = *agent.component;
    agent.maxSpeed = SpeedLimit(agent);
    agent.acceleration = c.acceleration;
    agent.radius = c.radius;
    agent.height = c.height;
    dtCrowdAgentParams params{};
    params.radius = std::max(c.radius, 0.01f);
    params.height = std::max(c.height, 0.01f);
    params.maxAcceleration = std::max(c.acceleration, 0.0f);
    params.maxSpeed = agent.maxSpeed;
    params.collisionQueryRange = params.radius * settings_.neighbourRange;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = flags;
    agent.flags = flags;
    return params;
}

void NavCrowd::PushParams(Agent& agent, unsigned char flags) {
    const dtCrowdAgentParams params = CrowdParams(agent, flags);
    crowd_->updateAgentParameters(agent.crowdIndex, &params);
}

// ---- Agents joining and leaving ----

// The mesh point nearest to center within extents, searching a small box first.
bool NavCrowd::FindNearest(glm::vec3 center, glm::vec3 extents, dtPolyRef& ref,
                           float* nearest) const {
    ref = 0;
    if (!query_) return false;
    glm::vec3 box = glm::min(glm::vec3(kFirstSearchExtent), extents);
    while (true) {
        query_->findNearestPoly(&center.x, &box.x, &filter_, &ref, nearest);
        if (ref || box == extents) return ref != 0;
        box = glm::min(box * 4.0f, extents);
    }
}

// Where the object may join the mesh: below it by its height offset, or right under it
// (the game may place a flying unit on the ground).
bool NavCrowd::FindPlacement(const NavMeshAgent& c, glm::vec3 objectPosition, dtPolyRef& ref,
                             float* nearest) const {
    const float reach = settings_.maxPlacementDistance;
    const float offset = c.baseOffset;
    const glm::vec3 center = objectPosition - glm::vec3(0.0f, offset * 0.5f, 0.0f);
    const glm::vec3 extents{reach, reach + std::abs(offset) * 0.5f, reach};
    return FindNearest(center, extents, ref, nearest);
}

int NavCrowd::AddToCrowd(Agent& agent, const float* position) {
    const dtCrowdAgentParams params = CrowdParams(agent, kStandingFlags);
    int index = crowd_->addAgent(position, &params);
    if (index < 0 && Grow()) index = crowd_->addAgent(position, &params);
    if (index >= 0) {
        crowd_->requestMoveVelocity(index, kNoVelocity);
        step_.ForgetWalls(index);
    }
    return index;
}

// Puts the agent on the mesh under its object; false, off the mesh, when none is near.
bool NavCrowd::Attach(Agent& agent) {
    return PlaceAt(agent, agent.component->transform().position());
}

bool NavCrowd::PlaceAt(Agent& agent, glm::vec3 objectPosition) {
    dtPolyRef ref = 0;
    float nearest[3];
    if (!crowd_ || !FindPlacement(*agent.component, objectPosition, ref, nearest)) {
        Detach(agent);
        agent.written = agent.component->transform().position();
        return false;
    }
    if (agent.crowdIndex < 0) {
        agent.crowdIndex = AddToCrowd(agent, nearest);
        if (agent.crowdIndex < 0) return false;
    } else {
        MoveInCrowd(agent, ref, nearest);
    }
    agent.walking = false;
    WritePosition(agent);
    return true;
}

void NavCrowd::MoveInCrowd(Agent& agent, dtPolyRef ref, const float* position) {
    dtCrowdAgent* a = crowd_->getEditableAgent(agent.crowdIndex);
    a->corridor.reset(ref, position);
    a->boundary.reset();
    step_.ForgetWalls(agent.crowdIndex);
    dtVcopy(a->npos, position);
    dtVset(a->vel, 0, 0, 0);
    dtVset(a->dvel, 0, 0, 0);
    dtVset(a->nvel, 0, 0, 0);
    a->desiredSpeed = 0.0f;
    a->nneis = 0;
    a->state = DT_CROWDAGENT_STATE_WALKING;
    SetWalking(agent, false);
}

void NavCrowd::Detach(Agent& agent) {
    if (agent.crowdIndex >= 0 && crowd_) crowd_->removeAgent(agent.crowdIndex);
    agent.crowdIndex = -1;
    agent.walking = false;
}

void NavCrowd::SetWalking(Agent& agent, bool walking) {
    agent.walking = walking;
    const unsigned char flags = walking ? kAvoidingFlags : kStandingFlags;
    if (flags != agent.flags) PushParams(agent, flags);
    // Zero velocity, not "no target": the crowd then also zeroes the desired velocity.
    if (!walking) crowd_->requestMoveVelocity(agent.crowdIndex, kNoVelocity);
}

// ---- Destinations and paths ----

// Snaps the requested destination to the mesh and plans a path to it.
bool NavCrowd::AimAt(Agent& agent) {
    float nearest[3];
    if (agent.crowdIndex < 0 || !FindNearest(agent.requested, glm::vec3(kUnlimitedDistance),
                                             agent.destinationRef, nearest)) {
        agent.hasDestination = false;
        agent.pathPending = false;
        return false;
    }
    agent.destination = ToGlm(nearest);
    agent.hasDestination = true;
    agent.arrived = false;
    QueuePath(agent);
    return true;
}

void NavCrowd::QueuePath(Agent& agent) {
    agent.pathPending = true;
    if (agent.queued || agent.component->isStopped()) return;
    agent.queued = true;
    pathQueue_.emplace_back(agent.component);
}

void NavCrowd::PlanQueuedPaths(int budget) {
    while (budget > 0 && !pathQueue_.empty()) {
        NavMeshAgent* component = pathQueue_.front().get();
        pathQueue_.pop_front();
        if (!component || component->slot_ < 0) continue;
        Agent& agent = Of(*component);
        if (!agent.queued) continue;
        agent.queued = false;
        if (!agent.pathPending || component->isStopped() || agent.crowdIndex < 0) continue;
        PlanPath(agent);
        --budget;
    }
}

// Plans the whole way at once, so no agent waits on the crowd's time-sliced planner. A
// destination that cannot be reached becomes the nearest point that can.
void NavCrowd::PlanPath(Agent& agent) {
    agent.pathPending = false;
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    if (a->state != DT_CROWDAGENT_STATE_WALKING) return;
    int count = 0;
    const dtStatus status =
        query_->findPath(a->corridor.getFirstPoly(), agent.destinationRef, a->npos,
                         &agent.destination.x, &filter_, planned_.data(), &count, kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0) {
        agent.arrived = true;
        SetWalking(agent, false);
        return;
    }
    agent.path.assign(planned_.begin(), planned_.begin() + count);
    agent.pathStart = agent.path.front();
    agent.pathCutShort = false;
    if (agent.path.back() != agent.destinationRef) {
        // Cut short by the planner's limits: planned again from the end of this part.
        agent.pathCutShort =
            dtStatusDetail(status, DT_OUT_OF_NODES) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
        if (!agent.pathCutShort) {
            glm::vec3 reachable;
            query_->closestPointOnPoly(agent.path.back(), &agent.destination.x, &reachable.x,
                                       nullptr);
            agent.destination = reachable;
            agent.destinationRef = agent.path.back();
        }
    }
    SetWalking(agent, true);
    FindCorners(agent);
}

glm::vec3 NavCrowd::PolygonCentre(dtPolyRef ref) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    glm::vec3 sum{0.0f};
    for (int i = 0; i < poly->vertCount; ++i)
        sum += ToGlm(&tile->verts[poly->verts[i] * 3]);
    return sum / static_cast<float>(poly->vertCount);
}

bool NavCrowd::Adjacent(dtPolyRef a, dtPolyRef b) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(a, &tile, &poly);
    for (unsigned int link = poly->firstLink; link != DT_NULL_LINK; link = tile->links[link].next) {
        if (tile->links[link].ref == b) return true;
    }
    return false;
}

// Keeps the path starting where the crowd moved the agent, and its next turns current. While a
// new path is being planned the old turns lead on.
void NavCrowd::FollowPath(Agent& agent) {
    if (agent.pathPending) return;
    if (!TrackPolygon(agent)) {
        QueuePath(agent);
        return;
    }
    if (CornersDue(agent)) FindCorners(agent);
    if (SeekShortcut(agent)) FindCorners(agent);
    if (agent.pathCutShort && agent.path.size() <= kCorridorWindow) QueuePath(agent);
}

// The path drops what the agent has walked past. An agent pushed off the path into a polygon
// beside it finds its way back through the polygon it came from; false when it strayed
// further.
bool NavCrowd::TrackPolygon(Agent& agent) {
    const dtPolyRef current = crowd_->getAgent(agent.crowdIndex)->corridor.getFirstPoly();
    std::vector<dtPolyRef>& path = agent.path;
    if (agent.pathStart == current) return true;
    agent.cornersStale = true;
    const auto window =
        path.begin() + static_cast<std::ptrdiff_t>(std::min(path.size(), kCorridorWindow));
    const auto ahead = std::find(path.begin() + 1, window, current);
    if (ahead != window) {
        path.erase(path.begin(), ahead);
        agent.pathStart = current;
        return true;
    }
    if (Adjacent(current, path.front())) {
        path.insert(path.begin(), current);
        agent.pathStart = current;
        return true;
    }
    return false;
}

// The turns stay where they are while the agent walks towards them; they change when it
// enters another polygon, turns a corner or was pushed aside.
bool NavCrowd::CornersDue(const Agent& agent) const {
    if (agent.cornersStale || agent.cornerCount == 0) return true;
    if (frame_ - agent.cornersFrame >= kCornerInterval) return true;
    if (agent.cornerFlags[0] & DT_STRAIGHTPATH_END) return false;
    const float near = 2.0f * agent.component->radius;
    return Distance2D(crowd_->getAgent(agent.crowdIndex)->npos, agent.corners.data()) < near;
}

// Over a window of the path; beyond it the way heads on towards the next polygon's centre.
void NavCrowd::FindCorners(Agent& agent) {
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    const std::vector<dtPolyRef>& path = agent.path;
    const size_t count = std::min(path.size(), kCorridorWindow);
    const glm::vec3 end = count < path.size() ? PolygonCentre(path[count]) : agent.destination;
    int found = 0;
    query_->findStraightPath(a->npos, &end.x, path.data(), static_cast<int>(count),
                             agent.corners.data(), agent.cornerFlags.data(), nullptr, &found,
                             kMaxCorners);
    // The straight path starts where the agent stands.
    int skipped = 0;
    while (skipped < found && Distance2D(&agent.corners[skipped * 3], a->npos) <= kOnCorner)
        ++skipped;
    std::copy(agent.corners.begin() + skipped * 3, agent.corners.begin() + found * 3,
              agent.corners.begin());
    std::copy(agent.cornerFlags.begin() + skipped, agent.cornerFlags.begin() + found,
              agent.cornerFlags.begin());
    agent.cornerCount = found - skipped;
    agent.cornersFrame = frame_;
    agent.cornersStale = false;
}

// The crowd's visibility shortcut, for a share of the walking agents each frame: when the way
// towards the turn after next is clear, the polygons the ray crossed replace the start of the
// path. True when the path changed.
bool NavCrowd::SeekShortcut(Agent& agent) {
    if ((frame_ + static_cast<uint64_t>(agent.crowdIndex)) % kShortcutInterval != 0 ||
        agent.cornerCount == 0) {
        return false;
    }
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    const glm::vec3 from = ToGlm(a->npos);
    const glm::vec3 next = ToGlm(&agent.corners[std::min(1, agent.cornerCount - 1) * 3]);
    const float range = a->params.pathOptimizationRange;
    const float distance = Distance2D(&from.x, &next.x);
    if (distance < 0.01f) return false;
    const glm::vec3 goal = from + (next - from) * (range / std::min(distance + 0.01f, range));
    std::array<dtPolyRef, kShortcutPolygons> crossed;
    int count = 0;
    float t = 0.0f;
    float normal[3];
    query_->raycast(agent.path.front(), &from.x, &goal.x, &filter_, &t, normal, crossed.data(),
                    &count, kShortcutPolygons);
    if (count <= 1 || t <= 0.99f) return false;
    // The furthest polygon of the path's window the ray crossed, where the ray first did.
    std::vector<dtPolyRef>& path = agent.path;
    const auto crossedEnd = crossed.begin() + count;
    for (size_t i = std::min(path.size(), kCorridorWindow); i-- > 0;) {
        const auto at = std::find(crossed.begin(), crossedEnd, path[i]);
        if (at == crossedEnd) continue;
        const auto joined = static_cast<size_t>(at - crossed.begin());
        if (joined == 0 || (joined == i && std::equal(crossed.begin(), at, path.begin()))) {
            return false;
        }
        path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i));
        path.insert(path.begin(), crossed.begin(), at);
        agent.pathStart = path.front();
        return true;
    }
    return false;
}

bool NavCrowd::OnLastStretch(const Agent& agent) const {
    return agent.path.size() <= kCorridorWindow && !agent.pathCutShort;
}

float NavCrowd::RemainingDistance(const Agent& agent) const {
    if (!agent.hasDestination) return 0.0f;
    if (agent.crowdIndex < 0) {
        const NavMeshAgent& c = *agent.component;
        const glm::vec3 anchor = c.transform().position() - glm::vec3(0, c.baseOffset, 0);
        return glm::distance(anchor, agent.requested);
    }
    glm::vec3 from = ToGlm(crowd_->getAgent(agent.crowdIndex)->npos);
    float total = 0.0f;
    if (agent.walking && !agent.pathPending) {
        for (int i = 0; i < agent.cornerCount; ++i) {
            const glm::vec3 corner = ToGlm(&agent.corners[i * 3]);
            total += glm::distance(from, corner);
            from = corner;
        }
    }
    return total + glm::distance(from, agent.destination);
}

// ---- The frame ----

void NavCrowd::Prepare(Agent& agent) {
    NavMeshAgent& c = *agent.component;
    const glm::vec3 now = WorldPosition(*agent.transform);
    if (glm::distance(now, agent.written) > kMovedTolerance) {
        if (PlaceAt(agent, now) && agent.hasDestination && !agent.arrived) QueuePath(agent);
        return;
    }
    if (agent.crowdIndex < 0) return;
    if (agent.walking) FollowPath(agent);
    const unsigned char flags = SteeringFlags(agent);
    if (flags != agent.flags || SpeedLimit(agent) != agent.maxSpeed ||
        c.acceleration != agent.acceleration || c.radius != agent.radius ||
        c.height != agent.height) {
        PushParams(agent, flags);
    }
    if (agent.walking) Steer(agent);
}

// The crowd is handed the velocity the path asks for, and plans around neighbours from it. Near
// the destination it slows down within two radii, as the crowd does towards its own goals.
void NavCrowd::Steer(Agent& agent) {
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    const int count = agent.cornerCount;
    glm::vec3 velocity = SteerDirection(a->npos, agent.corners.data(), count) * SpeedLimit(agent);
    if (count > 0 && OnLastStretch(agent) && (agent.cornerFlags[count - 1] & DT_STRAIGHTPATH_END)) {
        const float slowDown = 2.0f * a->params.radius;
        velocity *=
            std::min(Distance2D(a->npos, &agent.corners[(count - 1) * 3]), slowDown) / slowDown;
    }
    crowd_->requestMoveVelocity(agent.crowdIndex, &velocity.x);
}

// Brakes ahead of the destination, as fast as the acceleration allows, so as to stand at the
// stopping distance rather than overshoot it: the slow-down within two radii of the goal alone
// would come too late.
float NavCrowd::SpeedLimit(const Agent& agent) const {
    const NavMeshAgent& c = *agent.component;
    const float speed = std::max(c.speed, 0.0f);
    if (!agent.walking || !OnLastStretch(agent) || c.acceleration <= 0.0f) return speed;
    const float left = RemainingDistance(agent) - c.stoppingDistance + kArrivalTolerance;
    return std::min(speed, std::sqrt(2.0f * c.acceleration * std::max(left, 0.0f)));
}

unsigned char NavCrowd::SteeringFlags(const Agent& agent) const {
    if (!agent.walking) return kStandingFlags;
    if (IsArriving(agent)) return kSteeringFlags;
    return OnCollisionCourse(*crowd_->getAgent(agent.crowdIndex)) ? kAvoidingFlags : kSteeringFlags;
}

// Whether, keeping to their velocities (its own as it means to walk), a neighbour of last
// frame comes within reach of the agent before the avoidance's horizon: others walking alongside
// or away need no planning around.
bool NavCrowd::OnCollisionCourse(const dtCrowdAgent& a) const {
    const float horizon = crowd_->getObstacleAvoidanceParams(0)->horizTime;
    for (int i = 0; i < a.nneis; ++i) {
        const dtCrowdAgent& other = *crowd_->getAgent(a.neis[i].idx);
        const glm::vec2 apart{other.npos[0] - a.npos[0], other.npos[2] - a.npos[2]};
        const glm::vec2 closing{other.vel[0] - a.dvel[0], other.vel[2] - a.dvel[2]};
        const float speed = glm::dot(closing, closing);
        const float t =
            speed > 0.0f ? std::clamp(-glm::dot(apart, closing) / speed, 0.0f, horizon) : 0.0f;
        const float reach = kCourseReach * (a.params.radius + other.params.radius);
        const glm::vec2 nearest = apart + closing * t;
        if (glm::dot(nearest, nearest) < reach * reach) return true;
    }
    return false;
}

// On the last corner of the path and within the slow-down distance of it.
bool NavCrowd::IsArriving(const Agent& agent) const {
    const int count = agent.cornerCount;
    if (!OnLastStretch(agent) || count == 0 ||
        !(agent.cornerFlags[count - 1] & DT_STRAIGHTPATH_END)) {
        return false;
    }
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    return Distance2D(a->npos, &agent.corners[(count - 1) * 3]) < 2.0f * a->params.radius;
}

void NavCrowd::Finish(Agent& agent, float deltaTime) {
    if (agent.crowdIndex < 0) return;
    if (agent.walking && agent.hasDestination && !agent.pathPending && OnLastStretch(agent) &&
        RemainingDistance(agent) <=
            std::max(agent.component->stoppingDistance, kArrivalTolerance)) {
        agent.arrived = true;
        SetWalking(agent, false);
    }
    WritePose(agent, deltaTime);
}

// The object's position on the mesh raised by its offset, and its heading turned towards
// where it walks, written in one go.
void NavCrowd::WritePose(Agent& agent, float deltaTime) {
    NavMeshAgent& c = *agent.component;
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex);
    const glm::vec3 position = ToGlm(a->npos) + glm::vec3(0.0f, c.baseOffset, 0.0f);
    Transform& t = *agent.transform;
    const bool moved = position != agent.written;
    glm::quat rotation;
    const bool turned =
        c.updateRotation && Turned(a->vel, WorldRotation(t), c.angularSpeed * deltaTime, rotation);
    if (moved && turned) {
        t.SetPositionAndRotation(position, rotation);
    } else if (moved) {
        t.SetPosition(position);
    } else if (turned) {
        t.SetRotation(rotation);
    }
    if (moved) agent.written = position;
}

void NavCrowd::WritePosition(Agent& agent) {
    NavMeshAgent& c = *agent.component;
    const glm::vec3 position =
        ToGlm(crowd_->getAgent(agent.crowdIndex)->npos) + glm::vec3(0.0f, c.baseOffset, 0.0f);
    if (position == agent.written) return;
    agent.transform->SetPosition(position);
    agent.written = position;
}

void NavCrowd::Update(float deltaTime) {
    if (!crowd_ || deltaTime <= 0.0f) return;
    for (Agent& agent : agents_)
        Prepare(agent);
    PlanQueuedPaths(settings_.maxPathsPerFrame);
    CollectSlots();
    step_.Run(*crowd_, slots_, *query_, filter_, deltaTime);
    ++frame_;
    for (Agent& agent : agents_)
        Finish(agent, deltaTime);
    if (frame_ % kLayoutInterval == 0 && agents_.size() >= kLaidOutCrowd) LayOut();
}

void NavCrowd::CollectSlots() {
    slots_.clear();
    for (const Agent& agent : agents_) {
        if (agent.crowdIndex >= 0) slots_.push_back(agent.crowdIndex);
    }
}

void NavCrowd::LayOut() {
    CollectSlots();
    const std::vector<int>& moved =
        layout_.Sort(*crowd_, slots_, settings_.agentRadius * settings_.neighbourRange);
    if (moved.empty()) return;
    step_.FollowLayout(moved);
    for (Agent& agent : agents_) {
        if (agent.crowdIndex >= 0) agent.crowdIndex = moved[static_cast<size_t>(agent.crowdIndex)];
    }
    FollowCrowdOrder();
}

// The agents in the order of their slots in the crowd (those off the mesh last), so that the
// frame's passes over them read the crowd's agents, and their paths' memory, in order too.
void NavCrowd::FollowCrowdOrder() {
    const auto place = [](const Agent& agent) {
        return agent.crowdIndex >= 0 ? agent.crowdIndex : std::numeric_limits<int>::max();
    };
    std::stable_sort(agents_.begin(), agents_.end(),
                     [&](const Agent& a, const Agent& b) { return place(a) < place(b); });
    for (size_t i = 0; i < agents_.size(); ++i)
        agents_[i].component->slot_ = static_cast<int>(i);
}

std::optional<glm::vec3> NavCrowd::NearestPoint(glm::vec3 position, float maxDistance) const {
    dtPolyRef ref = 0;
    float nearest[3];
    if (!FindNearest(position, glm::vec3(maxDistance), ref, nearest)) return std::nullopt;
    const glm::vec3 found = ToGlm(nearest);
    if (glm::distance(found, position) > maxDistance) return std::nullopt;
    return found;
}

std::vector<glm::vec3> NavCrowd::FindPath(glm::vec3 from, glm::vec3 to) const {
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (!FindNearest(from, glm::vec3(kUnlimitedDistance), startRef, start) ||
        !FindNearest(to, glm::vec3(kUnlimitedDistance), endRef, end)) {
        return {};
    }
    std::vector<dtPolyRef> path(kMaxPathPolygons);
    int count = 0;
    query_->findPath(startRef, endRef, start, end, &filter_, path.data(), &count, kMaxPathPolygons);
    if (count == 0) return {};
    float reachable[3];
    if (path[count - 1] != endRef) {
        query_->closestPointOnPoly(path[count - 1], end, reachable, nullptr);
        dtVcopy(end, reachable);
    }
    std::vector<float> corners(kMaxPathPolygons * 3);
    int cornerCount = 0;
    query_->findStraightPath(start, end, path.data(), count, corners.data(), nullptr, nullptr,
                             &cornerCount, kMaxPathPolygons);
    std::vector<glm::vec3> result;
    for (int i = 0; i < cornerCount; ++i)
        result.push_back(ToGlm(&corners[static_cast<size_t>(i) * 3]));
    return result;
}

size_t NavCrowd::agentsOnMeshCount() const {
    return static_cast<size_t>(std::count_if(agents_.begin(), agents_.end(),
                                             [](const auto& a) { return a.crowdIndex >= 0; }));
}

// ---- The world's requests ----

void NavCrowd::Register(NavMeshAgent& agent) {
    agent.slot_ = static_cast<int>(agents_.size());
    agents_.push_back(Agent{});
    Agent& added = agents_.back();
    added.component = &agent;
    added.transform = &agent.transform();
    added.written = agent.transform().position();
    if (crowd_) Attach(added);
}

void NavCrowd::Unregister(NavMeshAgent& agent) {
    const auto slot = static_cast<size_t>(agent.slot_);
    Detach(agents_[slot]);
    if (slot + 1 != agents_.size()) {
        agents_[slot] = agents_.back();
        agents_[slot].component->slot_ = static_cast<int>(slot);
    }
    agents_.pop_back();
    agent.slot_ = -1;
}

bool NavCrowd::SetDestination(NavMeshAgent& agent, glm::vec3 target, bool meshComing) {
    Agent& a = Of(agent);
    a.requested = target;
    if (!crowd_) {
        if (!meshComing) return false;
        a.hasDestination = true;
        a.pathPending = true;
        a.arrived = false;
        return true;
    }
    return AimAt(a);
}

void NavCrowd::SetStopped(NavMeshAgent& agent, bool stopped) {
    Agent& a = Of(agent);
    if (a.crowdIndex < 0) return;
    if (stopped) {
        SetWalking(a, false);
    } else if (a.hasDestination && !a.arrived) {
        QueuePath(a);
    }
}

void NavCrowd::ResetPath(NavMeshAgent& agent) {
    Agent& a = Of(agent);
    a.hasDestination = false;
    a.pathPending = false;
    a.arrived = false;
    if (a.crowdIndex >= 0) SetWalking(a, false);
}

bool NavCrowd::Warp(NavMeshAgent& agent, glm::vec3 position) {
    Agent& a = Of(agent);
    if (!PlaceAt(a, position + glm::vec3(0.0f, agent.baseOffset, 0.0f))) return false;
    if (a.hasDestination && !a.arrived) QueuePath(a);
    return true;
}

bool NavCrowd::IsOnMesh(const NavMeshAgent& agent) const {
    const Agent& a = Of(agent);
    return a.crowdIndex >= 0 &&
           crowd_->getAgent(a.crowdIndex)->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavCrowd::HasPath(const NavMeshAgent& agent) const {
    const Agent& a = Of(agent);
    return a.crowdIndex >= 0 && a.hasDestination && !a.pathPending;
}

bool NavCrowd::IsPathPending(const NavMeshAgent& agent) const {
    return Of(agent).pathPending;
}

glm::vec3 NavCrowd::Destination(const NavMeshAgent& agent) const {
    const Agent& a = Of(agent);
    if (!a.hasDestination) return agent.transform().position();
    return a.destinationRef ? a.destination : a.requested;
}

float NavCrowd::RemainingDistance(const NavMeshAgent& agent) const {
    return RemainingDistance(Of(agent));
}

glm::vec3 NavCrowd::Velocity(const NavMeshAgent& agent) const {
    const Agent& a = Of(agent);
    return a.crowdIndex >= 0 ? ToGlm(crowd_->getAgent(a.crowdIndex)->vel) : glm::vec3{0.0f};
}

}  // namespace stackfort
