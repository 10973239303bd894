// The pool: objects made in a row lie in a row, returned slots are reused, objects live and die
// as objects do (constructed with their arguments, destroyed once), alignment is kept, or widened
// when asked.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/ObjectPool.h"

namespace stackfort {
namespace {

// Counts its lives in a shared counter.
struct Tracked {
    Tracked(int value, int& alive) : value(value), alive(alive) { ++alive; }
    ~Tracked() { --alive; }
    int value;
    int& alive;
};

struct alignas(64) Wide {
    char bytes[100];
};

TEST(ObjectPool, ObjectsMadeInARowLieInARowAcrossBlocks) {
    ObjectPool<Wide, 4> pool;
    std::vector<Wide*> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(pool.Create());
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_EQ(made[i], made[i - 1] + 1) << "object " << i;
    Wide* fifth = pool.Create();  // a new block
    for (Wide* wide : made) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
        EXPECT_NE(wide, fifth);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fifth) % 64, 0u);
    for (Wide* wide : made)
        pool.Destroy(wide);
    pool.Destroy(fifth);
    EXPECT_EQ(pool.liveCount(), 0u);
}

TEST(ObjectPool, SlotsAlignedWiderThanTheTypeStartEachOnABoundary) {
    struct Narrow {
        char bytes[72];  // more than a line, less than two
    };
    ObjectPool<Narrow, 4, 64> pool;
    std::vector<Narrow*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(pool.Create());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(made[i]) % 64, 0u) << "object " << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made[1]) - reinterpret_cast<uintptr_t>(made[0]), 128u);
    for (Narrow* narrow : made)
        pool.Destroy(narrow);
    EXPECT_EQ(pool.liveCount(), 0u);
}

TEST(ObjectPool, ConstructsWithArgumentsDestroysOnceAndReusesTheLastReturnedSlot) {
    int alive = 0;
    ObjectPool<Tracked> pool;
    Tracked* first = pool.Create(1, alive);
    Tracked* second = pool.Create(2, alive);
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(alive, 2);
    pool.Destroy(first);
    pool.Destroy(second);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(pool.Create(3, alive), second);
    EXPECT_EQ(pool.Create(4, alive), first);
    EXPECT_EQ(pool.liveCount(), 2u);
    {
        auto owned = pool.Make(5, alive);
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 2) << "the owning pointer returns its object";
    pool.Destroy(first);
    pool.Destroy(second);
    pool.Destroy(nullptr);
    EXPECT_EQ(pool.liveCount(), 0u);
}

}  // namespace
}  // namespace stackfort
