#include "platform/navigation/detail/CrowdLayout.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace stackfort {

// Swap lists every member of Detour's agent; one added by a newer Detour must join it.
static_assert(sizeof(void*) != 8 || sizeof(dtCrowdAgent) == 624,
              "dtCrowdAgent changed: CrowdLayout::Swap must move every member");

namespace {

// A 16-bit cell coordinate's bits spread over the even bits of 32.
uint32_t Spread(uint32_t v) {
    v &= 0xffffu;
    v = (v | (v << 8)) & 0x00ff00ffu;
    v = (v | (v << 4)) & 0x0f0f0f0fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

uint32_t Cell(float at, float origin, float cellSize) {
    const float cell = std::floor((at - origin) / cellSize);
    return static_cast<uint32_t>(std::clamp(cell, 0.0f, 65535.0f));
}

}  // namespace

const std::vector<int>& CrowdLayout::Sort(dtCrowd& crowd, const std::vector<int>& slots,
                                          float cellSize) {
    newSlot_.clear();
    const bool offMesh = std::any_of(slots.begin(), slots.end(), [&](int slot) {
        return crowd.getAgent(slot)->state == DT_CROWDAGENT_STATE_OFFMESH;
    });
    if (offMesh || slots.empty() || !(cellSize > 0.0f)) return newSlot_;
    Order(crowd, slots, cellSize);
    Permute(crowd);
    for (const int slot : slots_) {
        dtCrowdAgent& agent = *crowd.getEditableAgent(slot);
        for (int i = 0; i < agent.nneis; ++i)
            agent.neis[i].idx = newSlot_[static_cast<size_t>(agent.neis[i].idx)];
    }
    return newSlot_;
}

// By cell along the curve, then by slot: the same crowd always gets the same order.
void CrowdLayout::Order(dtCrowd& crowd, const std::vector<int>& slots, float cellSize) {
    float minX = FLT_MAX;
    float minZ = FLT_MAX;
    for (const int slot : slots) {
        const float* p = crowd.getAgent(slot)->npos;
        minX = std::min(minX, p[0]);
        minZ = std::min(minZ, p[2]);
    }
    keyed_.clear();
    for (const int slot : slots) {
        const float* p = crowd.getAgent(slot)->npos;
        const uint32_t key =
            Spread(Cell(p[0], minX, cellSize)) | (Spread(Cell(p[2], minZ, cellSize)) << 1);
        keyed_.emplace_back(key, slot);
    }
    std::sort(keyed_.begin(), keyed_.end());
    slots_.assign(slots.begin(), slots.end());
    std::sort(slots_.begin(), slots_.end());
    newSlot_.assign(static_cast<size_t>(crowd.getAgentCount()), -1);
    for (size_t k = 0; k < keyed_.size(); ++k)
        newSlot_[static_cast<size_t>(keyed_[k].second)] = slots_[k];
}

// Along each cycle of the permutation, every swap puts one agent in its place.
void CrowdLayout::Permute(dtCrowd& crowd) {
    moving_ = newSlot_;
    for (const int slot : slots_) {
        const auto s = static_cast<size_t>(slot);
        while (moving_[s] != slot) {
            const auto t = static_cast<size_t>(moving_[s]);
            Swap(*crowd.getEditableAgent(slot), *crowd.getEditableAgent(moving_[s]));
            moving_[s] = moving_[t];
            moving_[t] = static_cast<int>(t);
        }
    }
}

void CrowdLayout::Swap(dtCrowdAgent& a, dtCrowdAgent& b) {
    SwapCorridors(a.corridor, b.corridor);
    std::swap(a.active, b.active);
    std::swap(a.state, b.state);
    std::swap(a.partial, b.partial);
    SwapBoundaries(a.boundary, b.boundary);
    std::swap(a.topologyOptTime, b.topologyOptTime);
    std::swap(a.neis, b.neis);
    std::swap(a.nneis, b.nneis);
    std::swap(a.desiredSpeed, b.desiredSpeed);
    std::swap(a.npos, b.npos);
    std::swap(a.disp, b.disp);
    std::swap(a.dvel, b.dvel);
    std::swap(a.nvel, b.nvel);
    std::swap(a.vel, b.vel);
    std::swap(a.params, b.params);
    std::swap(a.cornerVerts, b.cornerVerts);
    std::swap(a.cornerFlags, b.cornerFlags);
    std::swap(a.cornerPolys, b.cornerPolys);
    std::swap(a.ncorners, b.ncorners);
    std::swap(a.targetState, b.targetState);
    std::swap(a.targetRef, b.targetRef);
    std::swap(a.targetPos, b.targetPos);
    std::swap(a.targetPathqRef, b.targetPathqRef);
    std::swap(a.targetReplan, b.targetReplan);
    std::swap(a.targetReplanTime, b.targetReplanTime);
}

// Detour forbids copying a boundary, to keep callers from doing so by accident: it holds values
// only (wall segments and polygons), so its bytes trade places.
void CrowdLayout::SwapBoundaries(dtLocalBoundary& a, dtLocalBoundary& b) {
    auto* first = reinterpret_cast<unsigned char*>(&a);
    auto* second = reinterpret_cast<unsigned char*>(&b);
    std::swap_ranges(first, first + sizeof(dtLocalBoundary), second);
}

// Each corridor owns its path's memory: the contents trade places, the memory stays. An agent in
// the crowd always has at least its own polygon on its path.
void CrowdLayout::SwapCorridors(dtPathCorridor& a, dtPathCorridor& b) {
    path_.assign(a.getPath(), a.getPath() + a.getPathCount());
    float position[3];
    float target[3];
    dtVcopy(position, a.getPos());
    dtVcopy(target, a.getTarget());
    a.reset(b.getFirstPoly(), b.getPos());
    if (b.getPathCount() > 0) a.setCorridor(b.getTarget(), b.getPath(), b.getPathCount());
    b.reset(path_.empty() ? 0 : path_.front(), position);
    if (!path_.empty()) b.setCorridor(target, path_.data(), static_cast<int>(path_.size()));
}

}  // namespace stackfort
