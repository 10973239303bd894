/*
 * Mirrors each pair that enters or leaves Bullet's hashed cache in the partner lists of both its
 * proxies. Dropping or cleaning one proxy's pairs then walks that proxy's list alone, which holds
 * only while cache and lists change together.
 */
#include "platform/physics/detail/PairCache.h"

#include <algorithm>

namespace stackfort {

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    // A pair already present or refused by the filter leaves the count as it was, so no partner is
    // listed twice.
    if (getNumOverlappingPairs() > before) {
        ListOf(a).push_back(b);
        ListOf(b).push_back(a);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                       btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() < before) {
        Unlink(a, b);
        Unlink(b, a);
    }
    return info;
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                      btDispatcher* dispatcher) {
    // The list is moved out before the walk; the base removal skips the override, leaving only the
    // partner's side to unlink.
    leaving_.swap(ListOf(proxy));
    ListOf(proxy).clear();
    for (btBroadphaseProxy* partner : leaving_) {
        btHashedOverlappingPairCache::removeOverlappingPair(proxy, partner, dispatcher);
        Unlink(partner, proxy);
    }
    leaving_.clear();
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    for (btBroadphaseProxy* partner : ListOf(proxy)) {
        // Frees the pair's collision algorithm; the pair and both lists stay.
        if (btBroadphasePair* pair = findPair(proxy, partner))
            cleanOverlappingPair(*pair, dispatcher);
    }
}

const std::vector<btBroadphaseProxy*>& PairCache::Partners(const btBroadphaseProxy* proxy) {
    static const std::vector<btBroadphaseProxy*> kNone;
    return proxy ? static_cast<const PartneredProxy*>(proxy)->partners : kNone;
}

void PairCache::Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner) {
    std::vector<btBroadphaseProxy*>& list = ListOf(from);
    const auto at = std::find(list.begin(), list.end(), partner);
    // Order is not kept: taking p from [p, q, r] leaves [r, q].
    if (at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
}

}  // namespace stackfort
