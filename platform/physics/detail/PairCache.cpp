#include "platform/physics/detail/PairCache.h"

#include <algorithm>

namespace stackfort {

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {
        partners_[a].push_back(b);
        partners_[b].push_back(a);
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
    auto found = partners_.find(proxy);
    if (found == partners_.end()) return;
    const std::vector<btBroadphaseProxy*> partners = std::move(found->second);
    partners_.erase(found);
    for (btBroadphaseProxy* partner : partners) {
        btHashedOverlappingPairCache::removeOverlappingPair(proxy, partner, dispatcher);
        Unlink(partner, proxy);
    }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto found = partners_.find(proxy);
    if (found == partners_.end()) return;
    for (btBroadphaseProxy* partner : found->second) {
        if (btBroadphasePair* pair = findPair(proxy, partner))
            cleanOverlappingPair(*pair, dispatcher);
    }
}

const std::vector<btBroadphaseProxy*>& PairCache::Partners(const btBroadphaseProxy* proxy) const {
    static const std::vector<btBroadphaseProxy*> kNone;
    const auto found = partners_.find(proxy);
    return found == partners_.end() ? kNone : found->second;
}

void PairCache::Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner) {
    auto found = partners_.find(from);
    if (found == partners_.end()) return;
    std::vector<btBroadphaseProxy*>& list = found->second;
    const auto at = std::find(list.begin(), list.end(), partner);
    if (at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
}

}  // namespace stackfort
