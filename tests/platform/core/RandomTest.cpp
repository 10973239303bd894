/*
 * Checks a seeded random source in two ways: that its sequence repeats exactly, and that its
 * values keep their bounds and spread. The repeat tests compare whole sequences or recorded
 * numbers with exact equality, since a replay that is only close has already diverged. The
 * distribution tests draw many values and compare counts or averages with tolerances several
 * standard deviations wide. Their seeds are fixed, so a given build passes or fails the same way
 * on each run.
 */
#include "platform/core/Random.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace stackfort {
namespace {

// The tolerances below lean on this count: the mean of 20000 uniform values has a standard
// deviation near 0.002, so fewer draws would need wider limits.
constexpr int kDraws = 20000;

// Draws one of everything, so the comparison covers every mapping from bits to values.
std::vector<float> MixedSequence(Random& random) {
    std::vector<float> values;
    for (int i = 0; i < 200; ++i) {
        values.push_back(static_cast<float>(random.Range(-50, 50)));
        values.push_back(random.Range(-2.0f, 8.0f));
        values.push_back(random.Value());
        const glm::vec2 p = random.InsideUnitCircle();
        values.insert(values.end(), {p.x, p.y});
        const glm::vec3 q = random.InsideUnitSphere();
        values.insert(values.end(), {q.x, q.y, q.z});
    }
    return values;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    Random a(42);
    Random b(42);
    EXPECT_EQ(MixedSequence(a), MixedSequence(b));
}

TEST(RandomTest, DifferentSeedsGiveDifferentSequences) {
    Random a(42);
    Random b(43);
    EXPECT_NE(MixedSequence(a), MixedSequence(b));
}

TEST(RandomTest, SeedRestartsTheSequence) {
    Random fresh(7);
    Random reused(99);
    // Moves the generator well away from its start, so only Seed can bring it back to the sequence
    // of a fresh one.
    MixedSequence(reused);
    reused.Seed(7);
    EXPECT_EQ(MixedSequence(reused), MixedSequence(fresh));
}

TEST(RandomTest, SequenceIsPinnedAcrossBuilds) {
    // Seeded runs must replay identically on every compiler and standard library. These values were
    // recorded once; if they change, recorded runs no longer replay.
    Random random(2024);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) {
        ints.push_back(random.Range(0, 1000));
    }
    EXPECT_EQ(ints, (std::vector<int>{974, 969, 181, 714, 12, 877, 416, 605}));
    // These draws follow the eight integers from the same generator, so adding or reordering a
    // call above changes them too.
    EXPECT_EQ(random.Value(), 0.23346521f);
    EXPECT_EQ(random.Range(-10.0f, 10.0f), 0.684609413f);
}

TEST(RandomTest, IntRangeIsHalfOpenAndReachesBothEnds) {
    struct Case {
        int min;
        int maxExclusive;
    };
    // Spans that start at zero, cross it, lie wholly below it, hold a single value, and sit far
    // above it.
    const std::vector<Case> cases = {{0, 10}, {-5, 5}, {-12, -3}, {3, 4}, {1000, 1003}};
    Random random(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Range(" << c.min << ", " << c.maxExclusive << ")");
        std::map<int, int> seen;
        for (int i = 0; i < kDraws; ++i) {
            const int value = random.Range(c.min, c.maxExclusive);
            ASSERT_GE(value, c.min);
            ASSERT_LT(value, c.maxExclusive);
            ++seen[value];
        }
        // Distinct values must fill the range exactly: {-5, 5} gives 10 keys, from -5 to 4.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.maxExclusive - c.min));
        EXPECT_TRUE(seen.contains(c.min));
        EXPECT_TRUE(seen.contains(c.maxExclusive - 1));
    }
}

TEST(RandomTest, IntRangeIsEvenlySpread) {
    Random random(5);
    constexpr int kBuckets = 6;
    constexpr int kPerBucket = 10000;
    std::vector<int> counts(kBuckets, 0);
    for (int i = 0; i < kBuckets * kPerBucket; ++i) {
        ++counts[random.Range(0, kBuckets)];
    }
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
        // About five standard deviations.
        EXPECT_NEAR(counts[bucket], kPerBucket, 500) << "bucket " << bucket;
    }
}

TEST(RandomTest, IntRangeCoversTheWholeIntSpanWithoutOverflow) {
    Random random(3);
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span is 2^32 - 1, too large for an int, so computing max - min in int would
        // overflow.
        const int value = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(value, INT_MAX);
        sawNegative = sawNegative || value < 0;
        sawPositive = sawPositive || value > 0;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
    EXPECT_EQ(random.Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

// Reversed bounds are not swapped here, unlike in the float overload: Range(5, 2) gives 5, its
// first argument.
TEST(RandomTest, IntRangeWithMaxNotAboveMinReturnsMin) {
    Random random(11);
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 2), 5);
    EXPECT_EQ(random.Range(-3, -7), -3);
    EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomTest, FloatRangeStaysInTheClosedRangeInEitherOrder) {
    Random random(8);
    for (const auto& [first, second] : {std::pair{2.0f, 5.0f}, std::pair{5.0f, 2.0f}}) {
        SCOPED_TRACE(::testing::Message() << "Range(" << first << ", " << second << ")");
        // Each starts at the opposite bound, so the first draw replaces or equals it. The 0.01
        // windows checked below are 1/300 of the range, about 67 of 20000 draws.
        float lowest = 5.0f;
        float highest = 2.0f;
        for (int i = 0; i < kDraws; ++i) {
            const float value = random.Range(first, second);
            ASSERT_GE(value, 2.0f);
            ASSERT_LE(value, 5.0f);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_LT(lowest, 2.01f);
        EXPECT_GT(highest, 4.99f);
    }
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(RandomTest, FloatRangeHandlesTheWidestBounds) {
    Random random(9);
    for (int i = 0; i < 100; ++i) {
        // The width, 2 * FLT_MAX, is not a finite float, so a plain min + t * (max - min) would
        // give infinity or NaN.
        const float value = random.Range(-FLT_MAX, FLT_MAX);
        ASSERT_TRUE(std::isfinite(value));
    }
}

TEST(RandomTest, BothEndsOfTheFloatRangeAreReachable) {
    // Seeds found by search whose first draw is the top and the bottom of the range.
    constexpr uint64_t kTopSeed = 3138459;
    constexpr uint64_t kBottomSeed = 5322908;
    // A new generator for each check, because the seeds were chosen for their first draw only.
    EXPECT_EQ(Random(kTopSeed).Value(), 1.0f);
    EXPECT_EQ(Random(kBottomSeed).Value(), 0.0f);
    EXPECT_EQ(Random(kTopSeed).Range(2.0f, 5.0f), 5.0f);
    EXPECT_EQ(Random(kBottomSeed).Range(2.0f, 5.0f), 2.0f);
    // With reversed bounds the top draw still gives the larger one, 5, rather than the second
    // argument.
    EXPECT_EQ(Random(kTopSeed).Range(5.0f, 2.0f), 5.0f);
}

TEST(RandomTest, ValueIsInTheUnitIntervalAndCentred) {
    Random random(12);
    double sum = 0.0;
    for (int i = 0; i < kDraws; ++i) {
        const float value = random.Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

// Uniform over the area or volume: the inner half-radius holds 1/4 of a disc, 1/8 of a ball.
TEST(RandomTest, InsideUnitCircleIsUniformOverTheDisc) {
    Random random(13);
    int inner = 0;
    std::map<std::pair<bool, bool>, int> quadrants;
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec2 p = random.InsideUnitCircle();
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        // Picking the radius uniformly would put half the points in here instead of a quarter.
        inner += glm::length(p) < 0.5f ? 1 : 0;
        ++quadrants[{p.x < 0.0f, p.y < 0.0f}];
    }
    EXPECT_NEAR(static_cast<double>(inner) / kDraws, 0.25, 0.02);
    ASSERT_EQ(quadrants.size(), 4u);
    for (const auto& [quadrant, count] : quadrants) {
        EXPECT_NEAR(count, kDraws / 4, kDraws / 40);
    }
}

TEST(RandomTest, InsideUnitSphereIsUniformOverTheBall) {
    Random random(14);
    int inner = 0;
    glm::dvec3 sum{0.0};
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec3 p = random.InsideUnitSphere();
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        inner += glm::length(p) < 0.5f ? 1 : 0;
        sum += glm::dvec3(p);
    }
    EXPECT_NEAR(static_cast<double>(inner) / kDraws, 0.125, 0.015);
    // The average point must lie near the centre; a lopsided ball would pull it away. Summed in
    // doubles to keep rounding small.
    EXPECT_LT(glm::length(sum / double{kDraws}), 0.02);
}

}  // namespace
}  // namespace stackfort
