#pragma once

// Private to the physics world.

#include <btBulletCollisionCommon.h>

#include <unordered_map>
#include <vector>

namespace stackfort {

// Bullet's hashed pair cache, which also knows each object's partners: Bullet finds the pairs
// of an object that leaves by walking every pair in the world, twice, so with crowds and a
// stream of projectiles removing one object cost in proportion to the whole world. Here it costs
// in proportion to its own pairs.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                               btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // What the proxy is paired with: everything whose bounds meet its own, and maybe more.
    const std::vector<btBroadphaseProxy*>& Partners(const btBroadphaseProxy* proxy) const;

private:
    void Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner);

    // A proxy's list lives (empty at times) until the proxy is destroyed.
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
};

}  // namespace stackfort
