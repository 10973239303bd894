#pragma once

// Private to the physics world.

#include <btBulletCollisionCommon.h>

#include <vector>

namespace stackfort {

// A broadphase proxy that carries the list of what it is paired with.
struct PartneredProxy : btBroadphaseProxy {
    using btBroadphaseProxy::btBroadphaseProxy;
    std::vector<btBroadphaseProxy*>
        partners;  // everything whose bounds meet its own, and maybe more
};

// Bullet's hashed pair cache, which also knows each proxy's partners: Bullet finds the pairs
// of a proxy that leaves by walking every pair in the world, twice, so with crowds and a stream
// of projectiles removing one proxy cost in proportion to the whole world. Here it costs in
// proportion to its own pairs. Every proxy it is given must be a PartneredProxy; the lists live
// in the proxies, where a broadphase that moves one finds them at hand.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                               btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // What the proxy is paired with; nothing for an object outside the world (no proxy).
    static const std::vector<btBroadphaseProxy*>& Partners(const btBroadphaseProxy* proxy);

private:
    static std::vector<btBroadphaseProxy*>& ListOf(btBroadphaseProxy* proxy) {
        return static_cast<PartneredProxy*>(proxy)->partners;
    }
    static void Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner);

    std::vector<btBroadphaseProxy*> leaving_;  // scratch
};

}  // namespace stackfort
