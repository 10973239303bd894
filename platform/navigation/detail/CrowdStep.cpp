#include "platform/navigation/detail/CrowdStep.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace stackfort {

namespace {

// The crowd's own constants, so that agents keep moving as they did under its update.
constexpr int kMaxCircles = 6;
constexpr int kMaxSegments = 8;
constexpr int kMaxFound = 32;              // grid items looked at per neighbour search
constexpr float kWallUpdateShare = 0.25f;  // of the search range walked before walls are renewed
constexpr int kPushIterations = 4;
constexpr float kPushShare = 0.7f;      // of the overlap resolved per iteration
constexpr float kStackedPush = 0.01f;   // for agents exactly on top of each other
constexpr float kStandstill = 0.0001f;  // slower than this an agent stops

glm::vec3 ToGlm(const float* v) {
    return {v[0], v[1], v[2]};
}

void Copy(glm::vec3 from, float* to) {
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

glm::vec3 Flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

CrowdStep::CrowdStep() = default;
CrowdStep::~CrowdStep() = default;

bool CrowdStep::Init(int capacity, float cellSize) {
    // The grid keeps agents by a 16-bit index.
    if (capacity <= 0 || capacity > 0xffff) return false;
    walls_.assign(static_cast<size_t>(capacity), Walls{});
    if (capacity == capacity_ && cellSize == cellSize_) return true;
    grid_.reset(dtAllocProximityGrid());
    // An agent is far smaller than a cell, so it lies in at most four.
    if (!grid_ || !grid_->init(capacity * 4, cellSize)) return false;
    if (!avoidance_) {
        avoidance_.reset(dtAllocObstacleAvoidanceQuery());
        if (!avoidance_ || !avoidance_->init(kMaxCircles, kMaxSegments)) return false;
    }
    capacity_ = capacity;
    cellSize_ = cellSize;
    return true;
}

void CrowdStep::ForgetWalls(int slot) {
    walls_[static_cast<size_t>(slot)] = Walls{};
}

void CrowdStep::FollowLayout(const std::vector<int>& moved) {
    laidOut_.assign(walls_.size(), Walls{});
    for (size_t old = 0; old < moved.size(); ++old) {
        if (moved[old] >= 0) laidOut_[static_cast<size_t>(moved[old])] = walls_[old];
    }
    walls_.swap(laidOut_);
}

// Every pass but the first and the last runs over the dense bodies; the crowd's agents are read
// at the start, again only for those planning around walls, and written at the end.
void CrowdStep::Run(dtCrowd& crowd, const std::vector<int>& slots, dtNavMeshQuery& query,
                    const dtQueryFilter& filter, float deltaTime) {
    Gather(crowd, slots);
    avoiding_.clear();
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Body& body = bodies_[i];
        FindNeighbours(body, static_cast<uint16_t>(i));
        Steer(body);
        if (body.flags & DT_CROWD_OBSTACLE_AVOIDANCE) {
            avoiding_.push_back(static_cast<uint16_t>(i));
        } else {
            body.planned = body.desired;
        }
    }
    // Planning reads the neighbours' desired velocities of this step, so it waits for all.
    for (const uint16_t i : avoiding_) {
        Body& body = bodies_[i];
        dtCrowdAgent& agent = *crowd.getEditableAgent(body.slot);
        RenewWalls(agent, body.slot, query, filter);
        Avoid(body, agent.boundary,
              *crowd.getObstacleAvoidanceParams(agent.params.obstacleAvoidanceType));
    }
    for (Body& body : bodies_)
        Integrate(body, deltaTime);
    PushApart();
    Scatter(crowd, query, filter);
}

void CrowdStep::Gather(dtCrowd& crowd, const std::vector<int>& slots) {
    bodies_.clear();
    grid_->clear();
    for (const int slot : slots) {
        const dtCrowdAgent& a = *crowd.getAgent(slot);
        if (!a.active || a.state != DT_CROWDAGENT_STATE_WALKING) continue;
        NoteWalls(a, slot);
        Body body;
        body.position = ToGlm(a.npos);
        body.radius = a.params.radius;
        body.velocity = ToGlm(a.vel);
        body.height = a.params.height;
        body.acceleration = a.params.maxAcceleration;
        if (a.targetState == DT_CROWDAGENT_TARGET_VELOCITY) body.request = ToGlm(a.targetPos);
        body.range = a.params.collisionQueryRange;
        body.separation = a.params.separationWeight;
        body.slot = slot;
        body.flags = a.params.updateFlags;
        const glm::vec3 p = body.position;
        const float r = body.radius;
        grid_->addItem(static_cast<unsigned short>(bodies_.size()), p.x - r, p.z - r, p.x + r,
                       p.z + r);
        bodies_.push_back(body);
    }
}

// The nearest others within the search range whose heights overlap, nearest first.
void CrowdStep::FindNeighbours(Body& body, uint16_t self) {
    const glm::vec3 p = body.position;
    const float range = body.range;
    std::array<unsigned short, kMaxFound> found;
    const int count = grid_->queryItems(p.x - range, p.z - range, p.x + range, p.z + range,
                                        found.data(), kMaxFound);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (found[i] == self) continue;
        const Body& other = bodies_[found[i]];
        const glm::vec3 apart = p - other.position;
        if (std::abs(apart.y) >= (body.height + other.height) / 2.0f) continue;
        const glm::vec3 flat = Flat(apart);
        const float distance = glm::dot(flat, flat);
        if (distance > range * range) continue;
        // Ties with the furthest kept go after it, otherwise before those as far; a full list
        // drops the furthest.
        int at = kept;
        if (kept > 0 && distance >= body.neighbourDistances[kept - 1]) {
            if (kept == kMaxNeighbours) continue;
        } else {
            while (at > 0 && distance <= body.neighbourDistances[at - 1])
                --at;
        }
        const int last = std::min(kept, kMaxNeighbours - 1);
        for (int j = last; j > at; --j) {
            body.neighbours[j] = body.neighbours[j - 1];
            body.neighbourDistances[j] = body.neighbourDistances[j - 1];
        }
        body.neighbours[at] = found[i];
        body.neighbourDistances[at] = distance;
        kept = std::min(kept + 1, kMaxNeighbours);
    }
    body.neighbourCount = static_cast<unsigned char>(kept);
}

// The requested velocity, pushed away from neighbours within the search range when separating,
// and no faster than requested.
void CrowdStep::Steer(Body& body) {
    body.desired = body.request;
    body.desiredSpeed = glm::length(body.request);
    if (!(body.flags & DT_CROWD_SEPARATION)) return;
    const float reach = body.range;
    const float inverseReach = 1.0f / reach;
    float weights = 0.0f;
    glm::vec3 push{0.0f};
    for (int j = 0; j < body.neighbourCount; ++j) {
        const glm::vec3 apart = Flat(body.position - bodies_[body.neighbours[j]].position);
        const float distanceSquared = glm::dot(apart, apart);
        if (distanceSquared < 0.00001f || distanceSquared > reach * reach) continue;
        const float distance = std::sqrt(distanceSquared);
        const float weight =
            body.separation * (1.0f - (distance * inverseReach) * (distance * inverseReach));
        push += apart * (weight / distance);
        weights += 1.0f;
    }
    if (weights <= 0.0001f) return;
    body.desired += push * (1.0f / weights);
    const float speedSquared = glm::dot(body.desired, body.desired);
    const float desiredSquared = body.desiredSpeed * body.desiredSpeed;
    if (speedSquared > desiredSquared) body.desired *= desiredSquared / speedSquared;
}

// The crowd's rule: the walls are gathered again, around where the agent stands, once it has
// walked a quarter of its search range from where they were last gathered. (The crowd also
// renews walls whose polygons went stale; a mesh never changes while a crowd uses it.)
void CrowdStep::NoteWalls(const dtCrowdAgent& agent, int slot) {
    Walls& walls = walls_[static_cast<size_t>(slot)];
    const float threshold = agent.params.collisionQueryRange * kWallUpdateShare;
    if (walls.known && dtVdist2DSqr(agent.npos, &walls.centre.x) <= threshold * threshold) return;
    walls.centre = ToGlm(agent.npos);
    walls.polygon = agent.corridor.getFirstPoly();
    walls.due = true;
    walls.known = true;
}

void CrowdStep::RenewWalls(dtCrowdAgent& agent, int slot, dtNavMeshQuery& query,
                           const dtQueryFilter& filter) {
    Walls& walls = walls_[static_cast<size_t>(slot)];
    if (!walls.due) return;
    agent.boundary.update(walls.polygon, &walls.centre.x, agent.params.collisionQueryRange, &query,
                          &filter);
    walls.due = false;
}

// A velocity near the desired one that keeps clear of the neighbours (as they move) and of the
// walls the agent faces.
void CrowdStep::Avoid(Body& body, const dtLocalBoundary& walls,
                      const dtObstacleAvoidanceParams& params) {
    avoidance_->reset();
    for (int j = 0; j < body.neighbourCount; ++j) {
        const Body& other = bodies_[body.neighbours[j]];
        avoidance_->addCircle(&other.position.x, other.radius, &other.velocity.x, &other.desired.x);
    }
    for (int j = 0; j < walls.getSegmentCount(); ++j) {
        const float* s = walls.getSegment(j);
        if (dtTriArea2D(&body.position.x, s, s + 3) < 0.0f) continue;
        avoidance_->addSegment(s, s + 3);
    }
    avoidance_->sampleVelocityAdaptive(&body.position.x, body.radius, body.desiredSpeed,
                                       &body.velocity.x, &body.desired.x, &body.planned.x, &params);
}

// Towards the planned velocity no faster than the acceleration allows, then a step along it.
void CrowdStep::Integrate(Body& body, float deltaTime) {
    const float maxChange = body.acceleration * deltaTime;
    glm::vec3 change = body.planned - body.velocity;
    const float size = glm::length(change);
    if (size > maxChange) change *= maxChange / size;
    body.velocity += change;
    if (glm::length(body.velocity) > kStandstill) {
        body.position += body.velocity * deltaTime;
    } else {
        body.velocity = glm::vec3(0.0f);
    }
}

// Overlapping neighbours move apart, each by a share of half the overlap, averaged over its
// overlaps; all pushes of an iteration are found before any is applied.
void CrowdStep::PushApart() {
    pushes_.resize(bodies_.size());
    for (int iteration = 0; iteration < kPushIterations; ++iteration) {
        for (size_t i = 0; i < bodies_.size(); ++i) {
            const Body& body = bodies_[i];
            glm::vec2 push{0.0f};
            float weights = 0.0f;
            for (int j = 0; j < body.neighbourCount; ++j) {
                const Body& other = bodies_[body.neighbours[j]];
                glm::vec2 apart{body.position.x - other.position.x,
                                body.position.z - other.position.z};
                const float reach = body.radius + other.radius;
                float distance = glm::dot(apart, apart);
                if (distance > reach * reach) continue;
                distance = std::sqrt(distance);
                float share = 0.0f;
                if (distance < 0.0001f) {
                    // On top of each other: the two part sideways to their ways, in opposite
                    // directions.
                    apart = body.slot > other.slot ? glm::vec2(-body.desired.z, body.desired.x)
                                                   : glm::vec2(body.desired.z, -body.desired.x);
                    share = kStackedPush;
                } else {
                    share = (1.0f / distance) * ((reach - distance) * 0.5f) * kPushShare;
                }
                push += apart * share;
                weights += 1.0f;
            }
            pushes_[i] = weights > 0.0001f ? push * (1.0f / weights) : glm::vec2(0.0f);
        }
        for (size_t i = 0; i < bodies_.size(); ++i) {
            bodies_[i].position.x += pushes_[i].x;
            bodies_[i].position.z += pushes_[i].y;
        }
    }
}

// Each agent moves along the mesh to where it was stepped (an agent that did not move stays
// where it stands), and the crowd keeps what the next step and NavCrowd read.
void CrowdStep::Scatter(dtCrowd& crowd, dtNavMeshQuery& query, const dtQueryFilter& filter) {
    for (const Body& body : bodies_) {
        dtCrowdAgent& a = *crowd.getEditableAgent(body.slot);
        if (body.position != ToGlm(a.npos)) {
            a.corridor.movePosition(&body.position.x, &query, &filter);
            dtVcopy(a.npos, a.corridor.getPos());
            // Velocity-steered agents keep only the polygon they stand on.
            a.corridor.reset(a.corridor.getFirstPoly(), a.npos);
        }
        Copy(body.velocity, a.vel);
        Copy(body.desired, a.dvel);
        Copy(body.planned, a.nvel);
        a.desiredSpeed = body.desiredSpeed;
        a.nneis = body.neighbourCount;
        for (int j = 0; j < body.neighbourCount; ++j) {
            a.neis[j].idx = bodies_[body.neighbours[j]].slot;
            a.neis[j].dist = body.neighbourDistances[j];
        }
    }
}

}  // namespace stackfort
