// The grid broadphase against brute force: crowds of boxes of several sizes, some of them
// triggers, move, teleport, come and go; after every step the pairs, box queries (of all boxes,
// of some groups, of solid ones) and rays must be what checking every box against every other
// says.

#include "platform/physics/detail/GridBroadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/physics/detail/PairCache.h"

namespace stackfort {
namespace {

using Proxy = btBroadphaseProxy;

// The comparisons are closed, so boxes that only touch count as overlapping: along one axis 0 to 1
// and 1 to 2 overlap. The expected pairs and the expected query results both rest on this test.
bool Overlap(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin,
             const btVector3& bMax) {
    return aMin.x() <= bMax.x() && aMax.x() >= bMin.x() && aMin.y() <= bMax.y() &&
           aMax.y() >= bMin.y() && aMin.z() <= bMax.z() && aMax.z() >= bMin.z();
}

// The gap between two boxes along their most separated axis; negative when they overlap.
float Gap(const Proxy& a, const Proxy& b) {
    // Starting from zero would hide how deep two overlapping boxes lie in each other, since their
    // differences are negative on all three axes.
    float gap = -FLT_MAX;
    for (int axis = 0; axis < 3; ++axis) {
        // On one axis at most one of the two differences is positive. For a from -1 to 1 and b
        // from 3 to 5 the first gives -1 - 5 = -6 and the second 3 - 1 = 2, so the gap on that
        // axis is 2.
        gap = std::max(gap, a.m_aabbMin[axis] - b.m_aabbMax[axis]);
        gap = std::max(gap, b.m_aabbMin[axis] - a.m_aabbMax[axis]);
    }
    return gap;
}

// Proxies whose user pointer is odd are "statics": two of them never pair.
bool Static(const Proxy& proxy) {
    // The user pointer holds a plain number from Add and must not be dereferenced. "Static" only
    // decides which pairs are refused: Step moves these boxes like the others.
    return (reinterpret_cast<uintptr_t>(proxy.m_clientObject) & 1) != 0;
}

// Three layers as filter groups: the first meets all, the other two only the first and their own.
constexpr int kLayerMasks[3] = {0b111, 0b011, 0b101};

// Both directions must agree. Layers 1 and 2 have groups 0b010 and 0b100 with masks 0b011 and
// 0b101; 0b010 & 0b101 is 0, so they never pair, while each pairs with itself and with layer 0.
bool GroupsMeet(const Proxy& a, const Proxy& b) {
    return (a.m_collisionFilterGroup & b.m_collisionFilterMask) != 0 &&
           (b.m_collisionFilterGroup & a.m_collisionFilterMask) != 0;
}

class StaticsApart : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(Proxy* a, Proxy* b) const override {
        return !(Static(*a) && Static(*b));
    }
};

class BoxCollector : public btBroadphaseAabbCallback {
public:
    bool process(const Proxy* proxy) override {
        found.push_back(proxy);
        return true;
    }
    // A vector rather than a set, so a proxy reported twice makes the comparison with the expected
    // list fail.
    std::vector<const Proxy*> found;
};

// Set up as Bullet's ray tests do.
class RayCollector : public btBroadphaseRayCallback {
public:
    // The direction is left unnormalised, so distances along the ray are fractions of from-to:
    // lambda 1 ends at `to`, 0.5 halfway there.
    RayCollector(const btVector3& from, const btVector3& to, float lambda) {
        const btVector3 direction = to - from;
        for (int axis = 0; axis < 3; ++axis) {
            // A ray parallel to an axis plane would divide by zero here; the large constant stands
            // in for the infinite inverse.
            m_rayDirectionInverse[axis] =
                direction[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[axis];
            // The sign tells the slab test which of a box's two bounds the ray meets first on this
            // axis.
            m_signs[axis] = m_rayDirectionInverse[axis] < 0.0f;
        }
        m_lambda_max = lambda;
    }
    bool process(const Proxy* proxy) override {
        found.push_back(proxy);
        return true;
    }
    std::vector<const Proxy*> found;
};

struct Crowd {
    std::string name;
    int count;
    float field;       // half the side of the square they spread over
    glm::vec2 centre;  // of that square
    float smallest;    // half extents, from smallest to largest
    float largest;
    int large;    // boxes wider than the grid's largest span, among them
    float speed;  // furthest move per step along each axis
};

class GridBroadphaseVersusBruteForce : public ::testing::TestWithParam<Crowd> {
protected:
    // The filter has to be in place before the first Add, because creating a proxy can already
    // form pairs.
    void SetUp() override { pairs.setOverlapFilterCallback(&filter); }

    // The crowd spreads over the ground plane, so the y of the 2D centre becomes the world's z.
    // Heights stay between -2 and 6 whatever the field.
    btVector3 RandomSpot() {
        const Crowd& c = GetParam();
        std::uniform_real_distribution<float> across(-c.field, c.field);
        std::uniform_real_distribution<float> up(-2.0f, 6.0f);
        return {c.centre.x + across(random), up(random), c.centre.y + across(random)};
    }

    btVector3 RandomExtents(bool large) {
        const Crowd& c = GetParam();
        if (large) {
            // The span is used as a half extent, so a large box is twice that wide along x, while
            // along z it may be as narrow as 2.
            const float wide = GridBroadphase::kCellSize * GridBroadphase::kLargestSpan;
            return {wide, 1.0f, std::uniform_real_distribution<float>(1.0f, wide)(random)};
        }
        std::uniform_real_distribution<float> size(c.smallest, c.largest);
        return {size(random), size(random), size(random)};
    }

    void Add(bool large) {
        const btVector3 at = RandomSpot();
        const btVector3 extents = RandomExtents(large);
        // Ids start at 1 and are not reused after a box leaves. One number decides whether a box
        // is static, its layer and whether it is a trigger.
        const auto id = static_cast<uintptr_t>(next++);
        // Halving first keeps the layer independent of the odd or even id, so each layer holds
        // both statics and others. Id 5 is a static and a trigger, in layer 5 / 2 % 3 = 2, with
        // group 0b100 and mask 0b101.
        const int layer = static_cast<int>(id / 2 % 3);
        Proxy* proxy =
            broadphase.createProxy(at - extents, at + extents, 0, reinterpret_cast<void*>(id),
                                   1 << layer, kLayerMasks[layer], nullptr);
        // Every fifth a trigger, marked once it is filed: the mark must follow it from cell to
        // cell.
        const bool trigger = id % 5 == 0;
        if (trigger) broadphase.MarkTrigger(proxy);
        boxes.push_back({proxy, extents, trigger});
    }

    // The centre is read back from the proxy's bounds, but the extents come from the test's own
    // record, so rounding cannot slowly change a box's size over many steps.
    void Move(size_t i, bool teleport) {
        Proxy& proxy = *boxes[i].proxy;
        btVector3 at = (proxy.m_aabbMin + proxy.m_aabbMax) * 0.5f;
        if (teleport) {
            at = RandomSpot();
        } else {
            // Ordinary steps stay level; a box changes height only when it teleports.
            std::uniform_real_distribution<float> step(-GetParam().speed, GetParam().speed);
            at += btVector3(step(random), 0.0f, step(random));
        }
        const btVector3& e = boxes[i].extents;
        broadphase.setAabb(&proxy, at - e, at + e, nullptr);
    }

    // One round of change: each box moves, about one in fifty teleports, then three random boxes
    // leave and three small ones join. The count stays the same, but the large boxes may be among
    // those removed and are not replaced.
    void Step() {
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        for (size_t i = 0; i < boxes.size(); ++i)
            Move(i, chance(random) < 0.02f);
        // A few leave, a few come.
        for (int k = 0; k < 3 && !boxes.empty(); ++k) {
            // The distribution includes both ends, hence size - 1; the loop's check for an empty
            // list keeps that from wrapping around.
            const size_t i = std::uniform_int_distribution<size_t>(0, boxes.size() - 1)(random);
            broadphase.destroyProxy(boxes[i].proxy, nullptr);
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (int k = 0; k < 3; ++k)
            Add(false);
    }

    ::testing::AssertionResult PairsAreRight() {
        // Two checks in two directions. Each cached pair must be allowed and nearly touching, and
        // each allowed pair that truly overlaps must be cached. Pairs within the margin may be
        // present or absent, as the grid need not refile a box for a small move.
        std::set<std::pair<const Proxy*, const Proxy*>> cached;
        btBroadphasePairArray& array = pairs.getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i) {
            const Proxy* a = array[i].m_pProxy0;
            const Proxy* b = array[i].m_pProxy1;
            if (!filter.needBroadphaseCollision(array[i].m_pProxy0, array[i].m_pProxy1) ||
                !GroupsMeet(*a, *b)) {
                return ::testing::AssertionFailure() << "a pair the filter or the groups refuse";
            }
            // Each box may stand a margin's width off where it was filed, its filed bounds a
            // margin wider.
            if (Gap(*a, *b) > 4.0f * GridBroadphase::kMargin + 1e-4f)
                return ::testing::AssertionFailure() << "a pair " << Gap(*a, *b) << " apart";
            // Ordered by address, so the lookup below does not depend on which proxy the cache put
            // first.
            cached.insert({std::min(a, b), std::max(a, b)});
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Starting past i visits each pair once and never a box with itself: 300 boxes give
            // 44850 pairs.
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                Proxy* a = boxes[i].proxy;
                Proxy* b = boxes[j].proxy;
                if (!Overlap(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) continue;
                if (!filter.needBroadphaseCollision(a, b) || !GroupsMeet(*a, *b)) continue;
                if (!cached.count({std::min<const Proxy*>(a, b), std::max<const Proxy*>(a, b)}))
                    return ::testing::AssertionFailure() << "an overlapping pair is missing";
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult BoxQueriesAreRight() {
        for (int q = 0; q < 20; ++q) {
            const btVector3 at = RandomSpot();
            const float reach = std::uniform_real_distribution<float>(0.5f, 30.0f)(random);
            const btVector3 min = at - btVector3(reach, reach, reach);
            const btVector3 max = at + btVector3(reach, reach, reach);
            // Every group, or a few of them, and every fourth query for solid boxes only.
            const uint32_t groups = q % 2 ? ~0u : static_cast<uint32_t>(q % 7 + 1);
            const bool solidsOnly = q % 4 == 0;
            BoxCollector collector;
            if (q % 2) {
                broadphase.aabbTest(min, max, collector);
            } else {
                broadphase.aabbTest(min, max, collector, groups, !solidsOnly);
            }
            std::vector<const Proxy*> expected;
            for (const auto& box : boxes) {
                // Unlike pairs, queries get no margin: the result must match the exact bounds.
                // Only the box's group is compared, not its own mask.
                if (Overlap(box.proxy->m_aabbMin, box.proxy->m_aabbMax, min, max) &&
                    (static_cast<uint32_t>(box.proxy->m_collisionFilterGroup) & groups) != 0 &&
                    !(solidsOnly && box.trigger)) {
                    expected.push_back(box.proxy);
                }
            }
            // The order of reports is not part of the contract, so both lists are sorted before
            // they are compared.
            std::sort(collector.found.begin(), collector.found.end());
            std::sort(expected.begin(), expected.end());
            if (collector.found != expected)
                return ::testing::AssertionFailure() << "query found " << collector.found.size()
                                                     << ", expected " << expected.size();
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult RaysAreRight() {
        // Rays are checked one way: each box the ray truly hits must be reported, once. Extra
        // reports are accepted, since a broadphase only offers candidates.
        for (int r = 0; r < 20; ++r) {
            btVector3 from = RandomSpot();
            btVector3 to = RandomSpot();
            if (r % 5 == 0) to = from + btVector3(0.0f, -50.0f, 0.0f);   // straight down
            if (r % 5 == 1) to = from + (to - from) * 1000.0f;           // far past the crowd
            if (r % 5 == 2) to = btVector3(from.x(), from.y(), to.z());  // along z only
            // Even rays sweep a box of half extent 1.5, odd ones are thin. With a lambda of 0.5,
            // ray 0 drops 50 units but needs to find only what lies in the first 25.
            const float sweep = r % 2 ? 0.0f : 1.5f;
            const btVector3 box(sweep, sweep, sweep);
            const float lambda = r % 3 == 0 ? 0.5f : 1.0f;
            RayCollector collector(from, to, lambda);
            broadphase.rayTest(from, to, collector, -box, box);
            std::set<const Proxy*> found(collector.found.begin(), collector.found.end());
            if (found.size() != collector.found.size())
                return ::testing::AssertionFailure() << "a ray reported a proxy twice";
            for (const auto& b : boxes) {
                // Sweeping a box along the ray equals casting a thin ray at bounds grown by that
                // box's half extents.
                const btVector3 bounds[2] = {b.proxy->m_aabbMin - box, b.proxy->m_aabbMax + box};
                btScalar hit = 0.0f;
                if (btRayAabb2(from, collector.m_rayDirectionInverse, collector.m_signs, bounds,
                               hit, 0.0f, lambda) &&
                    !found.count(b.proxy)) {
                    return ::testing::AssertionFailure() << "ray " << r << " missed a box";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The broadphase creates and destroys the proxy; this record only points to it and must be
    // dropped once destroyProxy is called.
    struct Box {
        Proxy* proxy;
        btVector3 extents;
        bool trigger;
    };

    std::mt19937 random{7};
    PairCache pairs;
    StaticsApart filter;
    // Declared after the pair cache it points to, so it is destroyed first, while the cache still
    // exists.
    GridBroadphase broadphase{&pairs};
    std::vector<Box> boxes;
    int next = 1;
};

// The pairs are checked once before anything moves, so a mistake in filing new boxes is told apart
// from one in moving them. The large boxes are added first.
TEST_P(GridBroadphaseVersusBruteForce, PairsQueriesAndRaysMatchAfterEveryStep) {
    const Crowd& c = GetParam();
    for (int i = 0; i < c.count; ++i)
        Add(i < c.large);
    ASSERT_TRUE(PairsAreRight());
    for (int step = 0; step < 40; ++step) {
        Step();
        ASSERT_TRUE(PairsAreRight()) << "step " << step;
        ASSERT_TRUE(BoxQueriesAreRight()) << "step " << step;
        ASSERT_TRUE(RaysAreRight()) << "step " << step;
    }
    while (!boxes.empty()) {
        broadphase.destroyProxy(boxes.back().proxy, nullptr);
        boxes.pop_back();
    }
    // Destroying a proxy must also take its pairs out of the cache, so an empty crowd leaves none
    // behind.
    EXPECT_EQ(pairs.getNumOverlappingPairs(), 0);
}

// The crowds vary size, density and speed, and one lies far off at negative x, where cell
// coordinates are negative and large. Each name becomes part of a test name, so it must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Crowds, GridBroadphaseVersusBruteForce,
    ::testing::Values(Crowd{"UnitsAcrossAField", 300, 60.0f, {0.0f, 0.0f}, 0.3f, 1.5f, 0, 0.4f},
                      Crowd{"PackedIntoOneCell", 120, 3.0f, {1.0f, 1.0f}, 0.1f, 0.8f, 0, 0.3f},
                      Crowd{"SpanningManyCells", 150, 60.0f, {0.0f, 0.0f}, 2.0f, 30.0f, 0, 2.0f},
                      Crowd{"WithGroundAndWalls", 200, 60.0f, {0.0f, 0.0f}, 0.3f, 2.0f, 4, 1.0f},
                      Crowd{
                          "FarFromTheOrigin", 200, 40.0f, {-5000.0f, 3000.0f}, 0.3f, 2.0f, 1, 1.0f},
                      Crowd{"FastAndSparse", 60, 200.0f, {0.0f, 0.0f}, 0.1f, 0.5f, 0, 9.0f}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stackfort
