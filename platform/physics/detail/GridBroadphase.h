#pragma once

// Private to the physics world.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

#include "platform/core/ObjectPool.h"
#include "platform/physics/detail/PairCache.h"

namespace stackfort {

// Bullet's broadphase as a uniform grid over the ground plane (x and z; cells are columns of any
// height). Crowds of similar-sized movers on a battlefield are what the game has: Bullet's
// trees cost each move and each query a walk down a tree of nodes scattered in memory, deeper as
// the crowd grows, where here they look at a few cells whose members (each a copy of its
// proxy's bounds) lie together. Objects spanning too many cells (the ground, walls) sit in a
// list of their own that every search also looks at.
//
// Contract, as Bullet's broadphases keep it:
// - the pair cache holds every pair whose bounds overlap, that Bullet's own test of the filter
//   groups and masks passes (each proxy's group meets the other's mask) and the pair cache's
//   filter accepts; and maybe others
//   whose bounds are a little apart: each proxy is filed with its bounds grown by kMargin, and
//   its pairs are revised only when its bounds leave those, so a pair lasts while the grown
//   bounds overlap (for bounds of a constant size, up to four margins apart);
// - aabbTest reports each proxy whose bounds overlap the box, once;
// - rayTest reports each proxy whose bounds, widened by the swept box, the ray meets within the
//   callback's lambda_max, once (and maybe a few more).
class GridBroadphase : public btBroadphaseInterface {
public:
    static constexpr float kCellSize = 8.0f;
    static constexpr float kMargin = 0.5f;
    static constexpr int kLargestSpan = 16;  // cells along an axis; wider goes to the large list

    // The cache must know each proxy's partners: a moved proxy drops those it left.
    explicit GridBroadphase(PairCache* pairs) : pairs_(pairs) {}
    ~GridBroadphase() override;
    GridBroadphase(const GridBroadphase&) = delete;
    GridBroadphase& operator=(const GridBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    // Only proxies whose filter group has one of `groups`, and no triggers unless asked for: the
    // others are passed over without being read.
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback, uint32_t groups, bool withTriggers = true);
    // The proxy stands for a trigger, which searches for solid objects pass over. A proxy made
    // anew (a refreshed one) is not one until marked again.
    void MarkTrigger(btBroadphaseProxy* proxy);
    // Pairs are kept up to date as proxies move: nothing is left for the step.
    void calculateOverlappingPairs(btDispatcher*) override {}
    btOverlappingPairCache* getOverlappingPairCache() override { return pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

private:
    // A range of cells, inclusive.
    struct Span {
        int x0, z0, x1, z1;
        bool operator==(const Span&) const = default;
    };
    // Bounds grown by the margin, as filed.
    struct Bounds {
        float minX, minY, minZ, maxX, maxY, maxZ;
    };
    // Bullet's part (the bounds, which every move writes) in the first line, the filed bounds,
    // which every move compares, in the second.
    struct alignas(64) Proxy : PartneredProxy {
        using PartneredProxy::PartneredProxy;
        Bounds filed{};
        Span span{};
        bool large = false;
        size_t index = 0;       // in proxies_
        uint32_t rayVisit = 0;  // the last ray that looked at it
        bool trigger = false;
    };
    // A proxy in a cell, or in the large list: four in three cache lines, as searches and moves
    // read a cell's members one after another.
    struct alignas(16) Member {
        Proxy* proxy;
        Bounds filed;
        int x0;  // the first cell of its span (coordinates are clamped well within 31 bits)
        int z0 : 31;
        bool trigger : 1;
        uint32_t group;  // the proxy's filter group and mask
        uint32_t mask;
    };
    static_assert(sizeof(Member) == 48);
    struct Cell {
        std::vector<Member> members;
    };

    static Bounds Grown(const btVector3& min, const btVector3& max);
    static Span SpanOf(float minX, float minZ, float maxX, float maxZ);
    static bool IsLarge(const Span& span);
    static bool Overlap(const Bounds& a, const Bounds& b);
    static bool Overlap(const Bounds& a, const btVector3& min, const btVector3& max);
    static int CellCoordinate(float at);

    // Filing.
    void File(Proxy& proxy);
    void Unfile(Proxy& proxy);
    void Refile(Proxy& proxy);
    template <class Visit>
    void ForEachListOf(const Proxy& proxy, Visit&& visit);
    template <class Change>
    void ForEachCopy(Proxy& proxy, Change&& change);
    Cell* FindCell(int x, int z);
    Cell& CellAt(int x, int z);
    void GrowSlots();
    Span Occupied(const Span& span) const;

    // Pairs.
    void AddPairs(Proxy& proxy);
    void DropPairs(Proxy& proxy, btDispatcher* dispatcher);
    template <class Visit>
    void ForEachMember(const Span& span, Visit&& visit);

    // Rays.
    void RayCells(int x, int z, const btVector3& aabbMin, const btVector3& aabbMax,
                  const btVector3& from, btBroadphaseRayCallback& callback);
    void RayCandidate(Proxy& proxy, const btVector3& from, btBroadphaseRayCallback& callback,
                      const btVector3& aabbMin, const btVector3& aabbMax);

    PairCache* pairs_;
    // In the order they were made, as the objects they stand for are synced.
    ObjectPool<Proxy> proxyPool_;
    std::vector<Proxy*> proxies_;  // owned, from the pool; any order
    std::vector<Member> large_;
    // Open addressing over cell coordinates; slots hold an index into cells_, or -1.
    struct Slot {
        int64_t key;
        int32_t cell;
    };
    std::vector<Slot> slots_;
    std::vector<Cell> cells_;
    Span occupied_{0, 0, -1, -1};  // covers every cell that has held a proxy; empty at first
    int nextId_ = 1;
    uint32_t rayVisit_ = 0;
    std::vector<btBroadphaseProxy*> partners_;  // scratch
};

}  // namespace stackfort
