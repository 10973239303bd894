#pragma once

// Private to platform/: used by NavCrowd only.

#include <DetourCrowd.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace stackfort {

// Keeps a crowd's agents in Detour's slots in the order of where they stand, along a Z-order
// curve over square cells. Detour's neighbour search, separation, avoidance and collision passes
// read every agent's neighbours; in creation order those lie anywhere in the crowd's memory, which
// a large crowd no longer keeps in the caches. In this order an agent's neighbours were read a
// moment before. Detour never moves an agent between slots: this swaps them with everything the
// crowd keeps of each (its corridor by value, the rest member by member).
class CrowdLayout {
public:
    // Reorders the agents in `slots` (every slot in use) by where they stand, within the same
    // slots. Returns each old slot's new one (-1 for slots not in use), or an empty list when
    // nothing could be moved (an agent crossing an off-mesh link keeps its slot's animation). The
    // agents' neighbour lists are renumbered.
    const std::vector<int>& Sort(dtCrowd& crowd, const std::vector<int>& slots, float cellSize);

private:
    void Order(dtCrowd& crowd, const std::vector<int>& slots, float cellSize);
    void Permute(dtCrowd& crowd);
    void Swap(dtCrowdAgent& a, dtCrowdAgent& b);
    void SwapCorridors(dtPathCorridor& a, dtPathCorridor& b);
    static void SwapBoundaries(dtLocalBoundary& a, dtLocalBoundary& b);

    std::vector<std::pair<uint32_t, int>> keyed_;  // Z-order key and old slot
    std::vector<int> slots_;                       // the listed slots, ascending
    std::vector<int> newSlot_;                     // by old slot
    std::vector<int> moving_;                      // by current slot, where its agent belongs
    std::vector<dtPolyRef> path_;
};

}  // namespace stackfort
