/*
 * Checks the math helpers for rotations, vectors and scalars against worked values. Angles are in
 * degrees and three dimensional results are mostly compared through two helpers: VecNear by
 * distance, and SameRotation by what a rotation does to the three axes. The cases lean on the
 * places where such functions go wrong: zero vectors, gimbal lock, opposite or nearly parallel
 * directions, range ends and float rounding. Where a caller may compare for equality, as after
 * arriving at a target, the tests ask for the exact value instead of a near one.
 */
#include "platform/core/Math.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace stackfort::math {
namespace {

// The default for unit-sized values. Cases that need a finer or coarser limit pass their own.
constexpr float kTolerance = 1e-4f;

::testing::AssertionResult VecNear(glm::vec3 actual, glm::vec3 expected,
                                   float tolerance = kTolerance) {
    // A NaN or infinite component fails at once, whatever the distance works out to.
    const bool finite =
        std::isfinite(actual.x) && std::isfinite(actual.y) && std::isfinite(actual.z);
    if (finite && glm::length(actual - expected) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult Vec2Near(glm::vec2 actual, glm::vec2 expected) {
    // Lifts both vectors to z = 0 so that the comparison and message above can be shared.
    return VecNear(glm::vec3(actual, 0.0f), glm::vec3(expected, 0.0f));
}

// Rotations are compared by what they do to the axes: q and -q are the same rotation.
::testing::AssertionResult SameRotation(glm::quat actual, glm::quat expected,
                                        float tolerance = kTolerance) {
    // Rotation is linear, so two rotations that agree on the three axes agree on every vector. The
    // failure message names the first axis that differs.
    for (const glm::vec3 axis : {kRight, kUp, kForward}) {
        auto result = VecNear(actual * axis, expected * axis, tolerance);
        if (!result) {
            return result << " for axis (" << axis.x << ", " << axis.y << ", " << axis.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

glm::vec3 Yaw(float degrees, glm::vec3 v) {
    return Euler(0.0f, degrees, 0.0f) * v;
}

// ---- Coordinate conventions ----

TEST(MathTest, YawOfNinetyTurnsForwardIntoRight) {
    EXPECT_TRUE(VecNear(AngleAxis(90.0f, kUp) * kForward, kRight));
    EXPECT_TRUE(VecNear(Yaw(90.0f, kForward), kRight));
}

// One row of the table: input turned by Euler(degrees) should give expected. The angles are pitch
// about x, yaw about y and roll about z.
struct EulerCase {
    glm::vec3 degrees;
    glm::vec3 input;
    glm::vec3 expected;
};

TEST(MathTest, EulerAnglesTurnAxesAsExpected) {
    const float s40 = std::sin(glm::radians(40.0f)), c40 = std::cos(glm::radians(40.0f));
    // Exact values for 30 degrees, so these rows do not depend on a second rounded sine.
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    // In the row (90, 90, 0) the pitch takes forward to down and the yaw then leaves it there.
    // With yaw first, forward would become right, which a pitch does not move. In (0, 90, 90) the
    // roll takes up to left, and the yaw takes left to forward.
    const std::vector<EulerCase> cases = {
        {{0, 90, 0}, kForward, kRight},
        {{0, -90, 0}, kForward, -kRight},
        {{0, 180, 0}, kForward, -kForward},
        {{40, 0, 0}, kForward, {0, -s40, c40}},  // positive pitch looks down
        {{-30, 0, 0}, kForward, {0, s30, c30}},
        {{30, 0, 0}, kUp, {0, c30, s30}},
        {{0, 0, 90}, kRight, kUp},
        // These two tell the order apart: z first, then x, then y.
        {{90, 90, 0}, kForward, -kUp},
        {{0, 90, 90}, kUp, kForward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Euler(" << c.degrees.x << ", " << c.degrees.y << ", "
                                          << c.degrees.z << ")");
        EXPECT_TRUE(VecNear(Euler(c.degrees) * c.input, c.expected));
    }
}

// With right on x, up on y and forward on z, the usual formula gives x cross y = z.
TEST(MathTest, CrossIsRightHanded) {
    EXPECT_TRUE(VecNear(Cross(kRight, kUp), kForward));
}

// ---- Euler angles read back ----

void ExpectEulerRoundTrip(glm::vec3 degrees) {
    SCOPED_TRACE(::testing::Message()
                 << "Euler(" << degrees.x << ", " << degrees.y << ", " << degrees.z << ")");
    // The angles read back may differ from those put in, since several triples describe one
    // rotation: (180, 180, 180) is the identity. So only the range of the angles and the rotation
    // they rebuild are checked.
    const glm::vec3 angles = EulerAngles(Euler(degrees));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(angles[i], 0.0f) << "component " << i;
        // The upper end is open: a full turn must read as 0, so a tiny negative angle may not
        // round up to 360.
        EXPECT_LT(angles[i], 360.0f) << "component " << i;
    }
    EXPECT_TRUE(SameRotation(Euler(angles), Euler(degrees)));
}

TEST(MathTest, EulerAnglesRoundTripTable) {
    // Covers single axes, inputs beyond one turn such as -400 and 725, and pitches at and just
    // beside straight up and down, where the formula for reading angles back loses precision.
    const std::vector<glm::vec3> cases = {
        {0, 0, 0},         {90, 0, 0},        {-90, 0, 0},        {180, 0, 0},
        {270, 0, 0},       {0, 90, 0},        {0, 180, 0},        {0, 270, 0},
        {0, 0, 90},        {0, 0, 180},       {0, 0, 270},        {180, 180, 180},
        {-45, -30, -60},   {30, -400, 725},   {10, 20, 30},       {90, 30, 10},
        {-90, 30, 10},     {270, 45, 45},     {89.9f, 30, 10},    {-89.9f, 30, 10},
        {89.999f, 45, 20}, {90.001f, 45, 20}, {-89.999f, 45, 20}, {269.999f, 120, -60},
        {90, 0, 180},      {450, 10, 0},
    };
    for (const glm::vec3& degrees : cases) {
        ExpectEulerRoundTrip(degrees);
    }
}

TEST(MathTest, EulerAnglesRoundTripOverAGrid) {
    // Makes 25 x 13 x 13 = 4225 triples. The steps are whole numbers that float holds exactly, so
    // both ends at 180 are reached, and pitches of -90 and 90 are met with each yaw and roll.
    for (float x = -180.0f; x <= 180.0f; x += 15.0f) {
        for (float y = -180.0f; y <= 180.0f; y += 30.0f) {
            for (float z = -180.0f; z <= 180.0f; z += 30.0f) {
                ExpectEulerRoundTrip({x, y, z});
            }
        }
    }
}

// Here the pitch stays between -90 and 90, so the triple is unique and must come back as it was,
// wrapped into 0 to 360: 400 becomes 40 and -10 becomes 350.
TEST(MathTest, EulerAnglesReadsBackUniqueAnglesUnchanged) {
    const std::vector<std::pair<glm::vec3, glm::vec3>> cases = {
        {{10, 20, 30}, {10, 20, 30}},
        {{0, -90, 0}, {0, 270, 0}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{40, 400, -10}, {40, 40, 350}},
    };
    for (const auto& [input, expected] : cases) {
        const glm::vec3 angles = EulerAngles(Euler(input));
        for (int i = 0; i < 3; ++i) {
            // Compared as a difference of angles, so that 359.9999 counts as close to 0.
            EXPECT_NEAR(DeltaAngle(angles[i], expected[i]), 0.0f, 1e-3f)
                << "component " << i << " of Euler(" << input.x << ", " << input.y << ", "
                << input.z << ")";
        }
    }
}

TEST(MathTest, EulerAnglesAtGimbalLockPutsTheVerticalTurnIntoYaw) {
    // Looking straight down, yaw and roll turn about the same axis; looking up, opposite ways.
    const glm::vec3 down = EulerAngles(Euler(90, 30, 10));
    EXPECT_NEAR(down.x, 90.0f, 1e-3f);
    EXPECT_NEAR(down.y, 20.0f, 1e-3f);
    EXPECT_NEAR(DeltaAngle(down.z, 0.0f), 0.0f, 1e-3f);

    // Looking up, the two add: 30 + 10 = 40. The pitch of -90 reads back as 270.
    const glm::vec3 up = EulerAngles(Euler(-90, 30, 10));
    EXPECT_NEAR(up.x, 270.0f, 1e-3f);
    EXPECT_NEAR(up.y, 40.0f, 1e-3f);
    EXPECT_NEAR(DeltaAngle(up.z, 0.0f), 0.0f, 1e-3f);
}

// ---- Look and from-to rotations ----

TEST(MathTest, LookRotationFacesForwardAndStaysUpright) {
    // The lengths vary because the function has to normalise. None of these is exactly vertical,
    // so up.y must be above zero, though for (0, -3, 0.01) it is only about 0.003.
    const std::vector<glm::vec3> forwards = {kRight,        -kForward,      {1, 1, 0}, kForward,
                                             {-1, 0.5f, 2}, {0, -3, 0.01f}, {5, 0, 0}};
    for (const glm::vec3& forward : forwards) {
        SCOPED_TRACE(::testing::Message()
                     << "forward (" << forward.x << ", " << forward.y << ", " << forward.z << ")");
        const glm::quat q = LookRotation(forward);
        EXPECT_TRUE(VecNear(q * kForward, glm::normalize(forward)));
        const glm::vec3 up = q * kUp;
        EXPECT_GT(up.y, 0.0f);
        // Up as close to world up as possible means no roll: the right axis stays level.
        EXPECT_NEAR((q * kRight).y, 0.0f, kTolerance);
        EXPECT_NEAR(glm::length(up), 1.0f, kTolerance);
    }
}

// Forward climbs at 45 degrees to the right, so up leans back by the same angle: (-1, 1, 0) is
// perpendicular to (1, 1, 0) and still points upward.
TEST(MathTest, LookRotationTiltsUpTowardsTheSlope) {
    const glm::quat q = LookRotation({1, 1, 0});
    EXPECT_TRUE(VecNear(q * kUp, glm::normalize(glm::vec3(-1, 1, 0))));
}

// The given up is already perpendicular to forward, so it must be kept exactly and not just
// approached.
TEST(MathTest, LookRotationHonoursAGivenUp) {
    const glm::quat q = LookRotation(kForward, kRight);
    EXPECT_TRUE(VecNear(q * kForward, kForward));
    EXPECT_TRUE(VecNear(q * kUp, kRight));
}

TEST(MathTest, LookRotationOfZeroForwardIsIdentity) {
    EXPECT_TRUE(SameRotation(LookRotation(glm::vec3(0.0f)), Identity()));
}

TEST(MathTest, LookRotationAlongUpStillFacesForward) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;
    };
    // In each row up is parallel to forward or zero, so it cannot fix the roll. The test therefore
    // asks only for the right forward and a unit quaternion, which also rules out NaN from
    // normalising a zero cross product.
    const std::vector<Case> cases = {
        {kUp, kUp}, {-kUp, kUp}, {{0, 2, 0}, {0, 0.5f, 0}}, {kForward, kForward}, {kRight, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z
                     << ") up (" << c.up.x << ", " << c.up.y << ", " << c.up.z << ")");
        const glm::quat q = LookRotation(c.forward, c.up);
        EXPECT_TRUE(VecNear(q * kForward, glm::normalize(c.forward)));
        EXPECT_NEAR(glm::length(q), 1.0f, kTolerance);
    }
}

TEST(MathTest, FromToRotationIsTheSmallestRotationBetweenDirections) {
    // Mixes perpendicular, equal, opposite and nearly opposite pairs, several of them not of unit
    // length.
    const std::vector<std::pair<glm::vec3, glm::vec3>> cases = {
        {kForward, kRight},         {kRight, kUp},
        {kForward, -kForward},      {kUp, -kUp},
        {{1, 2, 3}, {-3, 1, 0.5f}}, {kForward, kForward},
        {{0, 0, 4}, {0, 3, 0}},     {{1, 1e-4f, 0}, {-1, 0, 0}},
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << a.x << ", " << a.y << ", " << a.z << ") to ("
                                          << b.x << ", " << b.y << ", " << b.z << ")");
        const glm::quat q = FromToRotation(a, b);
        EXPECT_TRUE(VecNear(q * glm::normalize(a), glm::normalize(b)));
        // Many rotations take a to b; the smallest one turns by exactly the angle between them,
        // with no added twist about b.
        EXPECT_NEAR(Angle(Identity(), q), Angle(a, b), 1e-2f);
    }
}

// Opposite directions leave the axis open, as any perpendicular one would do. This pins the choice
// for forward to the vertical, so the result is a turn on the spot and not a flip upside down.
TEST(MathTest, FromToRotationReversingForwardTurnsAboutTheVertical) {
    EXPECT_TRUE(SameRotation(FromToRotation(kForward, -kForward), Euler(0, 180, 0)));
}

TEST(MathTest, FromToRotationStaysAccurateForNearlyOppositeDirections) {
    // In float the cosine here rounds to -1, which would turn the full 180 degrees.
    const glm::vec3 from = glm::normalize(glm::vec3(1, 1e-4f, 0));
    // A full half turn about the vertical would end 1e-4 away from the target. That is about the
    // size of the default tolerance, so a limit of 1e-6 is needed to notice it.
    EXPECT_TRUE(VecNear(FromToRotation(from, -kRight) * from, -kRight, 1e-6f));
}

// A zero vector has no direction, so on either side it means no turn.
TEST(MathTest, FromToRotationOfZeroIsIdentity) {
    EXPECT_TRUE(SameRotation(FromToRotation(glm::vec3(0.0f), kRight), Identity()));
    EXPECT_TRUE(SameRotation(FromToRotation(kRight, glm::vec3(0.0f)), Identity()));
}

// An axis of length 5 must turn by the same 90 degrees as a unit axis, and a zero axis gives no
// turn instead of a division by zero.
TEST(MathTest, AngleAxisNormalisesTheAxisAndIgnoresAZeroAxis) {
    EXPECT_TRUE(SameRotation(AngleAxis(90.0f, {0, 5, 0}), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(AngleAxis(90.0f, glm::vec3(0.0f)), Identity()));
}

// ---- Interpolation between rotations ----

using QuatLerp = glm::quat (*)(glm::quat, glm::quat, float);

// Pairs each function with a name for the failure trace, so that one test body can serve both.
struct NamedLerp {
    const char* name;
    QuatLerp lerp;
};

// The pointer type selects the quaternion version of Lerp among its overloads. SlerpUnclamped is
// left out because the clamping test would not hold for it.
const NamedLerp kClampedLerps[] = {{"Slerp", &Slerp}, {"Lerp", &Lerp}};

// By symmetry, blending along the chord and along the arc meet at the midpoint, so one expected
// value fits both functions.
TEST(MathTest, HalfwayBetweenIdentityAndYawNinetyIsYawFortyFive) {
    for (const auto& [name, lerp] : kClampedLerps) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameRotation(lerp(Identity(), Euler(0, 90, 0), 0.5f), Euler(0, 45, 0)));
    }
}

TEST(MathTest, InterpolationTakesTheShortestPath) {
    const glm::quat yaw90 = Euler(0, 90, 0);
    for (const auto& [name, lerp] : kClampedLerps) {
        SCOPED_TRACE(name);
        // The same rotation with the opposite sign must not send the halfway point the long way.
        EXPECT_TRUE(SameRotation(lerp(Identity(), -yaw90, 0.5f), Euler(0, 45, 0)));
        // A yaw of 270 is the same turn as -90, so halfway along the short way is -45, not 135.
        EXPECT_TRUE(SameRotation(lerp(Identity(), Euler(0, 270, 0), 0.5f), Euler(0, -45, 0)));
    }
}

// A t of -1 must act as 0 and a t of 2 as 1, giving the two ends themselves.
TEST(MathTest, InterpolationClampsT) {
    const glm::quat a = Euler(10, 20, 30);
    const glm::quat b = Euler(-40, 100, 5);
    for (const auto& [name, lerp] : kClampedLerps) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameRotation(lerp(a, b, -1.0f), a));
        EXPECT_TRUE(SameRotation(lerp(a, b, 2.0f), b));
    }
}

TEST(MathTest, SlerpTurnsAtConstantSpeed) {
    // A quarter of 90 is 22.5 degrees. Only Slerp is held to this, as a straight blend runs at
    // uneven speed away from the midpoint.
    EXPECT_TRUE(SameRotation(Slerp(Identity(), Euler(0, 90, 0), 0.25f), Euler(0, 22.5f, 0)));
    // A small angle makes the sine that slerp divides by small as well; the tight tolerance shows
    // that no precision is lost there.
    EXPECT_TRUE(SameRotation(Slerp(Identity(), Euler(0, 1, 0), 0.5f), Euler(0, 0.5f, 0), 1e-6f));
}

// Outside 0 to 1 the turn goes on at the same rate: 2 x 90 = 180, and -0.5 x 90 = -45.
TEST(MathTest, SlerpUnclampedExtrapolates) {
    EXPECT_TRUE(SameRotation(SlerpUnclamped(Identity(), Euler(0, 90, 0), 2.0f), Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(Identity(), Euler(0, 90, 0), -0.5f), Euler(0, -45, 0)));
}

TEST(MathTest, RotateTowardsStepsByAtMostTheLimit) {
    const glm::quat target = Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(RotateTowards(Identity(), target, 30.0f), Euler(0, 30, 0)));
    // The negated quaternion is the same target, so the step must still take the short way.
    EXPECT_TRUE(SameRotation(RotateTowards(Identity(), -target, 30.0f), Euler(0, 30, 0)));
    // The limit of 120 is more than the 90 degrees left, so the result is the target.
    EXPECT_TRUE(SameRotation(RotateTowards(Identity(), target, 120.0f), target));
}

TEST(MathTest, RotateTowardsArrivesWithoutOvershooting) {
    const glm::quat target = Euler(20, 90, -10);
    glm::quat current = Euler(0, -30, 45);
    float remaining = Angle(current, target);
    int steps = 0;
    // Exact comparison on purpose: the last step has to return the target itself. If it came only
    // close, the loop would run to its cap of 100 and the step count below would fail.
    while (current != target && steps < 100) {
        current = RotateTowards(current, target, 7.0f);
        const float next = Angle(current, target);
        EXPECT_LE(next, remaining);
        // Each step uses the full 7 degrees except the last, which covers just what is left.
        EXPECT_NEAR(remaining - next, std::min(7.0f, remaining), 1e-2f);
        remaining = next;
        ++steps;
    }
    EXPECT_TRUE(SameRotation(current, target));
    // The whole angle divided by 7, rounded up for the shorter last step.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(Angle(Euler(0, -30, 45), target) / 7.0f)));
}

// The angle is that of the shorter way, so it stays within 0 to 180: a yaw of 270 counts as 90,
// and a quaternion and its negative are 0 apart.
TEST(MathTest, AngleBetweenRotations) {
    EXPECT_NEAR(Angle(Identity(), Euler(0, 90, 0)), 90.0f, kTolerance);
    EXPECT_NEAR(Angle(Identity(), Euler(0, 270, 0)), 90.0f, kTolerance);
    EXPECT_NEAR(Angle(Euler(10, 20, 30), -Euler(10, 20, 30)), 0.0f, kTolerance);
    EXPECT_NEAR(Angle(Identity(), Euler(180, 0, 0)), 180.0f, kTolerance);
    // Small angles must survive: the cosine of 0.01 degrees rounds to 1 in float.
    EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 10.01f, 0)), 0.01f, 1e-3f);
}

TEST(MathTest, InverseUndoesTheRotation) {
    const glm::quat q = Euler(30, -70, 15);
    const glm::vec3 v{1, 2, 3};
    EXPECT_TRUE(VecNear(Inverse(q) * (q * v), v));
    EXPECT_TRUE(SameRotation(Inverse(q) * q, Identity()));
    // An all-zero quaternion has no inverse, as it would mean dividing by a squared length of 0;
    // the identity is returned instead.
    EXPECT_TRUE(SameRotation(Inverse(glm::quat(0, 0, 0, 0)), Identity()));
}

// ---- Vectors ----

TEST(MathTest, VectorLerpClampsT) {
    const glm::vec3 a{0, 2, -4};
    const glm::vec3 b{10, 4, 4};
    EXPECT_TRUE(VecNear(Lerp(a, b, 0.5f), {5, 3, 0}));
    EXPECT_TRUE(VecNear(Lerp(a, b, -1.0f), a));
    EXPECT_TRUE(VecNear(Lerp(a, b, 3.0f), b));
    EXPECT_TRUE(Vec2Near(Lerp(glm::vec2(0, 0), glm::vec2(4, 2), 0.25f), {1, 0.5f}));
    EXPECT_TRUE(Vec2Near(Lerp(glm::vec2(0, 0), glm::vec2(4, 2), 7.0f), {4, 2}));
}

TEST(MathTest, VectorMoveTowardsStepsAlongTheLineAndStopsAtTarget) {
    const glm::vec3 target{3, 4, 0};
    // The distance from zero to (3, 4, 0) is 5, so a step of 2.5 ends exactly halfway.
    EXPECT_TRUE(VecNear(MoveTowards(glm::vec3(0.0f), target, 2.5f), {1.5f, 2, 0}));
    glm::vec3 current{0.0f};
    // Steps of 2 along a distance of 5 cover 2, then 4, then the last 1, so the third arrives and
    // must equal the target exactly.
    for (int step = 0; step < 3; ++step) {
        current = MoveTowards(current, target, 2.0f);
        EXPECT_LE(Distance(glm::vec3(0.0f), current), 5.0f);
    }
    EXPECT_EQ(current, target);
    // Already there: a distance of 0 must not be used to work out a direction.
    EXPECT_EQ(MoveTowards(target, target, 1.0f), target);

    const glm::vec2 target2{0, -2};
    EXPECT_TRUE(Vec2Near(MoveTowards(glm::vec2(0.0f), target2, 0.5f), {0, -0.5f}));
    EXPECT_EQ(MoveTowards(glm::vec2(0.0f), target2, 5.0f), target2);
}

// Vectors too short to give a reliable direction count as zero: a length of 1e-7 comes back as
// zero and not as a unit vector.
TEST(MathTest, NormalizedKeepsZeroAtZero) {
    EXPECT_TRUE(VecNear(Normalized(glm::vec3(3, 0, 4)), {0.6f, 0, 0.8f}));
    EXPECT_EQ(Normalized(glm::vec3(0.0f)), glm::vec3(0.0f));
    EXPECT_EQ(Normalized(glm::vec3(1e-7f, 0, 0)), glm::vec3(0.0f));
    EXPECT_TRUE(Vec2Near(Normalized(glm::vec2(0, -7)), {0, -1}));
    EXPECT_EQ(Normalized(glm::vec2(0.0f)), glm::vec2(0.0f));
}

// The vector (3, 4) has length 5, so a limit of 2.5 halves it, while one of length 0.5 passes
// unchanged.
TEST(MathTest, ClampMagnitudeShortensOnlyLongVectors) {
    EXPECT_TRUE(Vec2Near(ClampMagnitude(glm::vec2(3, 4), 2.5f), {1.5f, 2}));
    EXPECT_TRUE(Vec2Near(ClampMagnitude(glm::vec2(0.3f, 0.4f), 2.5f), {0.3f, 0.4f}));
    EXPECT_TRUE(VecNear(ClampMagnitude(glm::vec3(0, 10, 0), 1.0f), kUp));
    // A negative limit acts as 0; scaling by it would turn the vector round.
    EXPECT_TRUE(VecNear(ClampMagnitude(glm::vec3(1, 2, 3), -1.0f), glm::vec3(0.0f)));
    EXPECT_NEAR(Magnitude(ClampMagnitude(glm::vec3(1, 2, 3), 2.0f)), 2.0f, kTolerance);
}

TEST(MathTest, VectorAngleIsUnsignedInDegrees) {
    EXPECT_NEAR(Angle(kRight, kUp), 90.0f, kTolerance);
    EXPECT_NEAR(Angle(kRight, -kRight), 180.0f, kTolerance);
    EXPECT_NEAR(Angle(kRight, glm::vec3(5, 0, 0)), 0.0f, kTolerance);
    EXPECT_NEAR(Angle(glm::vec3(1, 1, 0), glm::vec3(0, 3, 0)), 45.0f, kTolerance);
    // No angle is defined with a zero vector; the result is a plain 0, not NaN.
    EXPECT_EQ(Angle(glm::vec3(0.0f), kUp), 0.0f);
    // Nearly parallel: acos of the dot product would round this to 0.
    EXPECT_NEAR(Angle(kRight, glm::vec3(1, 1e-4f, 0)), glm::degrees(1e-4f), 1e-5f);
}

// A positive result is the turn about the given axis that AngleAxis would need to take from to to.
// Swapping the two vectors flips the sign.
TEST(MathTest, SignedAngleAgreesWithAngleAxis) {
    EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90.0f, kTolerance);
    EXPECT_NEAR(SignedAngle(kRight, kForward, kUp), -90.0f, kTolerance);
    const std::vector<std::pair<glm::vec3, glm::vec3>> pairs = {
        {kForward, {-1, 0, -1}}, {kRight, {1, 0, 0.2f}}, {{2, 0, 1}, {-1, 0, -3}}};
    // The pairs lie in the horizontal plane, so a turn about up alone can carry one onto the
    // other. Lengths differ, hence the normalising.
    for (const auto& [from, to] : pairs) {
        const float angle = SignedAngle(from, to, kUp);
        EXPECT_TRUE(VecNear(AngleAxis(angle, kUp) * glm::normalize(from), glm::normalize(to)))
            << "angle " << angle;
    }
}

TEST(MathTest, ProjectOnPlaneRemovesTheNormalComponent) {
    EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, kUp), {1, 0, 3}));
    // A normal of length 5 must give the same answer as a unit one, so its length has to be
    // divided out. A zero normal, checked last, removes nothing.
    EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
    EXPECT_TRUE(VecNear(ProjectOnPlane({1, 1, 0}, {1, 1, 0}), glm::vec3(0.0f)));
    EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, glm::vec3(0.0f)), {1, 2, 3}));
}

// ---- Scalars ----

TEST(MathTest, ClampTable) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ(Clamp(-1.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(Clamp(11.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_EQ(Clamp(7, 1, 3), 3);
    EXPECT_EQ(Clamp(-7, 1, 3), 1);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
}

TEST(MathTest, ScalarLerpClampsAndHitsTheEndsExactly) {
    EXPECT_NEAR(Lerp(0.0f, 10.0f, 0.3f), 3.0f, kTolerance);
    EXPECT_EQ(Lerp(0.1f, 0.7f, 1.0f), 0.7f);
    EXPECT_EQ(Lerp(0.1f, 0.7f, 0.0f), 0.1f);
    EXPECT_EQ(Lerp(0.1f, 0.7f, 5.0f), 0.7f);
    EXPECT_EQ(Lerp(0.1f, 0.7f, -5.0f), 0.1f);
    // The form a + (b - a) * t fails here: 1 - 1e8 rounds to -1e8 in float, so the sum would be 0
    // and not 1.
    EXPECT_EQ(Lerp(1e8f, 1.0f, 1.0f), 1.0f);
}

TEST(MathTest, InverseLerpTable) {
    EXPECT_NEAR(InverseLerp(10.0f, 20.0f, 15.0f), 0.5f, kTolerance);
    // A reversed range works too: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_NEAR(InverseLerp(20.0f, 10.0f, 12.5f), 0.75f, kTolerance);
    EXPECT_EQ(InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    EXPECT_EQ(InverseLerp(10.0f, 20.0f, 0.0f), 0.0f);
    // A range of zero width gives 0 rather than 0 / 0.
    EXPECT_EQ(InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
}

TEST(MathTest, ScalarMoveTowardsStopsAtTarget) {
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    float value = 0.0f;
    // The values run 0.3, 0.6, 0.9, then 1 because only 0.1 is left. The fifth step checks that it
    // stays there.
    for (int step = 0; step < 5; ++step) {
        value = MoveTowards(value, 1.0f, 0.3f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_EQ(value, 1.0f);
}

TEST(MathTest, RepeatWrapsIntoTheHalfOpenRange) {
    struct Case {
        float t;
        float length;
        float expected;
    };
    // For -1e-8, adding the length rounds to 360 in float, which is outside the half-open range,
    // so 0 is expected. A length of zero or less leaves nothing to wrap into and also gives 0.
    const std::vector<Case> cases = {
        {370, 360, 10},   {-10, 360, 350}, {720, 360, 0},    {360, 360, 0}, {5.5f, 2, 1.5f},
        {-0.5f, 2, 1.5f}, {0, 360, 0},     {-1e-8f, 360, 0}, {3, 0, 0},     {3, -1, 0},
    };
    for (const auto& c : cases) {
        const float result = Repeat(c.t, c.length);
        EXPECT_NEAR(result, c.expected, kTolerance) << "Repeat(" << c.t << ", " << c.length << ")";
        // With no positive length the range is empty, so its bounds cannot be checked.
        if (c.length > 0.0f) {
            EXPECT_GE(result, 0.0f);
            EXPECT_LT(result, c.length);
        }
    }
}

TEST(MathTest, DeltaAngleIsTheShortestSignedDifference) {
    struct Case {
        float current;
        float target;
        float expected;
    };
    // Exactly half a turn is reported as +180 in both directions, even from 0 to -180. Whole turns
    // drop out: 1000 to -1000 is -2000, and adding six turns of 360 leaves 160.
    const std::vector<Case> cases = {
        {350, 10, 20},      {10, 350, -20},   {0, 180, 180}, {180, 0, 180},      {0, -180, 180},
        {0, 181, -179},     {720, 10, 10},    {-10, 10, 20}, {90, -270, 0},      {0, 540, 180},
        {0, 359.5f, -0.5f}, {-170, 170, -20}, {45, 45, 0},   {1000, -1000, 160},
    };
    for (const auto& c : cases) {
        const float delta = DeltaAngle(c.current, c.target);
        EXPECT_NEAR(delta, c.expected, 1e-3f)
            << "DeltaAngle(" << c.current << ", " << c.target << ")";
        EXPECT_GT(delta, -180.0f);
        EXPECT_LE(delta, 180.0f);
    }
}

TEST(MathTest, LerpAngleGoesTheShortWayRound) {
    // Halfway from 350 to 10 may come out as 0 or 360; taking the difference accepts either.
    EXPECT_NEAR(DeltaAngle(LerpAngle(350, 10, 0.5f), 0), 0.0f, 1e-3f);
    EXPECT_NEAR(DeltaAngle(LerpAngle(10, 350, 0.25f), 5), 0.0f, 1e-3f);
    EXPECT_NEAR(DeltaAngle(LerpAngle(350, 10, 2.0f), 10), 0.0f, 1e-3f);
    EXPECT_NEAR(LerpAngle(0, 90, 0.5f), 45.0f, 1e-3f);
}

TEST(MathTest, MoveTowardsAngleGoesTheShortWayAndStopsAtTarget) {
    EXPECT_NEAR(MoveTowardsAngle(350, 10, 5), 355.0f, 1e-3f);
    EXPECT_NEAR(MoveTowardsAngle(10, 350, 5), 5.0f, 1e-3f);
    float angle = 350.0f;
    float remaining = std::abs(DeltaAngle(angle, 10.0f));
    // The gap is 20 degrees: three steps of 6 leave 2, and the fourth lands on the target.
    for (int step = 0; step < 4; ++step) {
        angle = MoveTowardsAngle(angle, 10.0f, 6.0f);
        const float next = std::abs(DeltaAngle(angle, 10.0f));
        EXPECT_LT(next, remaining);
        remaining = next;
    }
    // The result must be the target as it was given, 10, and not the equivalent 370 reached by
    // counting up from 350.
    EXPECT_EQ(angle, 10.0f);
}

// The tolerance grows with the values: 0.5 is accepted at 100000, where 8 is not, while at 1 a
// difference of 0.001 is already too much. Near zero a small fixed allowance takes over.
TEST(MathTest, ApproximatelyToleratesRoundingButNotRealDifferences) {
    EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-6f));
    EXPECT_TRUE(Approximately(0.0f, 1e-6f));
    EXPECT_TRUE(Approximately(100000.0f, 100000.5f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Approximately(0.0f, 1e-4f));
    EXPECT_FALSE(Approximately(100000.0f, 100008.0f));
    // The third argument widens the tolerance, so a difference of 0.05 passes under 0.1.
    EXPECT_TRUE(Approximately(1.0f, 1.05f, 0.1f));
}

}  // namespace
}  // namespace stackfort::math
