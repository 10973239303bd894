// The physics world's short lists: one pointer held in place, more on the heap, always in order
// and contiguous, through inserts anywhere and removals back down to one and none.

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "platform/physics/detail/ShortList.h"

namespace stackfort {
namespace {

std::vector<int*> Contents(const ShortList<int>& list) {
    const std::span<int* const> seen{list.begin(), list.size()};
    return {seen.begin(), seen.end()};
}

TEST(ShortList, KeepsOrderThroughInsertsAnywhereAndRemovals) {
    int a = 0, b = 0, c = 0, d = 0;
    ShortList<int> list;
    EXPECT_TRUE(list.empty());
    list.PushBack(&b);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&b}));
    list.Insert(0, &a);
    list.PushBack(&d);
    list.Insert(2, &c);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&a, &b, &c, &d}));
    EXPECT_EQ(list[2], &c);
    list.Remove(&b);
    list.Remove(&d);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&a, &c}));
    list.Remove(&a);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&c})) << "back to the one held in place";
    list.Insert(0, &b);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&b, &c}));
    list.Remove(&b);
    list.Remove(&d);  // not there
    list.Remove(&c);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(ShortList, RemovesEveryOccurrenceAndClears) {
    int a = 0, b = 0;
    ShortList<int> list;
    for (int* value : {&a, &b, &a, &a})
        list.PushBack(value);
    list.Remove(&a);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&b}));
    list.PushBack(&a);
    list.Clear();
    EXPECT_TRUE(list.empty());
    list.PushBack(&a);
    EXPECT_EQ(Contents(list), (std::vector<int*>{&a}));
}

}  // namespace
}  // namespace stackfort
