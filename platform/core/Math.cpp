#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

namespace stackfort::math {

namespace {

// Below this cos(pitch) the yaw and roll axes coincide and only their combined turn is defined.
constexpr double kGimbalEpsilon = 1e-6;
// Rotations this close to each other are interpolated linearly, where slerp's division is unstable.
constexpr float kSlerpLinearThreshold = 0.9995f;
// Directions with 1 + cos below this are opposite, with no unique smallest rotation between them.
constexpr double kOppositeEpsilon = 1e-15;
// A look direction this close to the up direction leaves the roll undefined.
constexpr float kParallelEpsilon = 1e-6f;

glm::quat NormalizedQuat(glm::quat q) {
    const float length = glm::length(q);
    if (length < kDirectionEpsilon) {
        return Identity();
    }
    return q / length;
}

// Maps any angle to [0, 360), folding the float rounding of values just below 360 (and -0) to 0.
float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    const auto result = static_cast<float>(wrapped);
    return (result >= 360.0f || result == 0.0f) ? 0.0f : result;
}

// A unit vector perpendicular to direction, as close to world up as possible, so that a half turn
// about it flips a horizontal forward by turning about the vertical.
glm::vec3 PerpendicularPreferringUp(glm::vec3 direction) {
    glm::vec3 axis = kUp - direction * glm::dot(kUp, direction);
    if (glm::length(axis) < 1e-3f) {
        axis = kRight - direction * glm::dot(kRight, direction);
    }
    return glm::normalize(axis);
}

}  // namespace

// ---- Scalars ----

float Clamp(float value, float min, float max) {
    if (value < min) {
        return min;
    }
    return value > max ? max : value;
}

int Clamp(int value, int min, int max) {
    if (value < min) {
        return min;
    }
    return value > max ? max : value;
}

float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
    t = Clamp01(t);
    // This form lands exactly on a and b at the ends.
    return (1.0f - t) * a + t * b;
}

float InverseLerp(float a, float b, float value) {
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    const float difference = target - current;
    if (std::abs(difference) <= maxDelta) {
        return target;
    }
    return current + std::copysign(maxDelta, difference);
}

float Repeat(float t, float length) {
    if (!(length > 0.0f) || !std::isfinite(t)) {
        return 0.0f;
    }
    float wrapped = std::fmod(t, length);
    if (wrapped < 0.0f) {
        wrapped += length;
    }
    return wrapped >= length ? 0.0f : wrapped;
}

float DeltaAngle(float current, float target) {
    const float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (std::abs(delta) <= maxDelta) {
        return target;
    }
    return current + std::copysign(maxDelta, delta);
}

bool Approximately(float a, float b, float tolerance) {
    const float scale = std::max({1.0f, std::abs(a), std::abs(b)});
    return std::abs(a - b) <= tolerance * scale;
}

// ---- Vectors ----

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t) {
    return glm::mix(a, b, Clamp01(t));
}

glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
    return glm::mix(a, b, Clamp01(t));
}

namespace {

template <typename Vec>
Vec MoveTowardsVector(Vec current, Vec target, float maxDistance) {
    const Vec difference = target - current;
    const float distance = glm::length(difference);
    if (distance <= maxDistance || distance == 0.0f) {
        return target;
    }
    return current + difference * (maxDistance / distance);
}

template <typename Vec>
Vec NormalizedVector(Vec v) {
    const float length = glm::length(v);
    return length < kDirectionEpsilon ? Vec(0.0f) : v / length;
}

template <typename Vec>
Vec ClampMagnitudeVector(Vec v, float maxLength) {
    maxLength = std::max(maxLength, 0.0f);
    const float length = glm::length(v);
    return length > maxLength ? v * (maxLength / length) : v;
}

}  // namespace

glm::vec2 MoveTowards(glm::vec2 current, glm::vec2 target, float maxDistance) {
    return MoveTowardsVector(current, target, maxDistance);
}

glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance) {
    return MoveTowardsVector(current, target, maxDistance);
}

float Distance(glm::vec2 a, glm::vec2 b) {
    return glm::distance(a, b);
}

float Distance(glm::vec3 a, glm::vec3 b) {
    return glm::distance(a, b);
}

float Magnitude(glm::vec2 v) {
    return glm::length(v);
}

float Magnitude(glm::vec3 v) {
    return glm::length(v);
}

float Dot(glm::vec2 a, glm::vec2 b) {
    return glm::dot(a, b);
}

float Dot(glm::vec3 a, glm::vec3 b) {
    return glm::dot(a, b);
}

glm::vec3 Cross(glm::vec3 a, glm::vec3 b) {
    return glm::cross(a, b);
}

glm::vec2 Normalized(glm::vec2 v) {
    return NormalizedVector(v);
}

glm::vec3 Normalized(glm::vec3 v) {
    return NormalizedVector(v);
}

glm::vec2 ClampMagnitude(glm::vec2 v, float maxLength) {
    return ClampMagnitudeVector(v, maxLength);
}

glm::vec3 ClampMagnitude(glm::vec3 v, float maxLength) {
    return ClampMagnitudeVector(v, maxLength);
}

float Angle(glm::vec3 from, glm::vec3 to) {
    if (glm::length(from) < kDirectionEpsilon || glm::length(to) < kDirectionEpsilon) {
        return 0.0f;
    }
    // atan2 keeps full precision for nearly parallel vectors, where acos of the dot does not.
    return glm::degrees(std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)));
}

float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis) {
    const float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 planeNormal) {
    const float normalLengthSquared = glm::dot(planeNormal, planeNormal);
    if (normalLengthSquared < kDirectionEpsilon * kDirectionEpsilon) {
        return v;
    }
    return v - planeNormal * (glm::dot(v, planeNormal) / normalLengthSquared);
}

// ---- Rotations ----

glm::quat Identity() {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::quat Inverse(glm::quat q) {
    if (glm::length(q) < kDirectionEpsilon) {
        return Identity();
    }
    return glm::inverse(q);
}

glm::quat Euler(glm::vec3 degrees) {
    const glm::quat yaw = glm::angleAxis(glm::radians(degrees.y), kUp);
    const glm::quat pitch = glm::angleAxis(glm::radians(degrees.x), kRight);
    const glm::quat roll = glm::angleAxis(glm::radians(degrees.z), kForward);
    return yaw * pitch * roll;
}

glm::vec3 EulerAngles(glm::quat q) {
    // Work in double from the rotation matrix of Ry(y) * Rx(x) * Rz(z), whose entries are
    //   m12 = -sin x,  (m02, m22) = cos x (sin y, cos y),  (m10, m11) = cos x (sin z, cos z).
    const double length =
        std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    if (length < kDirectionEpsilon) {
        return glm::vec3(0.0f);
    }
    const double w = q.w / length, x = q.x / length, y = q.y / length, z = q.z / length;
    const double m00 = 1.0 - 2.0 * (y * y + z * z);
    const double m02 = 2.0 * (x * z + w * y);
    const double m10 = 2.0 * (x * y + w * z);
    const double m11 = 1.0 - 2.0 * (x * x + z * z);
    const double m12 = 2.0 * (y * z - w * x);
    const double m20 = 2.0 * (x * z - w * y);
    const double m22 = 1.0 - 2.0 * (x * x + y * y);

    const double cosPitch = std::hypot(m10, m11);
    const double pitch = std::atan2(-m12, cosPitch);
    double yaw = 0.0;
    double roll = 0.0;
    if (cosPitch > kGimbalEpsilon) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down only yaw - roll (at +90) or yaw + roll (at -90) is defined:
        // it is the angle of (m00, -m20). Put all of it into yaw.
        yaw = std::atan2(-m20, m00);
    }
    constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
    return glm::vec3(WrapDegrees(pitch * kDegreesPerRadian), WrapDegrees(yaw * kDegreesPerRadian),
                     WrapDegrees(roll * kDegreesPerRadian));
}

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
    const glm::vec3 unitAxis = Normalized(axis);
    if (unitAxis == glm::vec3(0.0f)) {
        return Identity();
    }
    return glm::angleAxis(glm::radians(degrees), unitAxis);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const glm::vec3 unitForward = Normalized(forward);
    if (unitForward == glm::vec3(0.0f)) {
        return Identity();
    }
    const glm::vec3 right = glm::cross(Normalized(up), unitForward);
    if (glm::length(right) < kParallelEpsilon) {
        return FromToRotation(kForward, unitForward);
    }
    const glm::vec3 unitRight = glm::normalize(right);
    const glm::vec3 trueUp = glm::cross(unitForward, unitRight);
    // Columns are the images of +X, +Y and +Z.
    return NormalizedQuat(glm::quat_cast(glm::mat3(unitRight, trueUp, unitForward)));
}

glm::quat FromToRotation(glm::vec3 a, glm::vec3 b) {
    if (Magnitude(a) < kDirectionEpsilon || Magnitude(b) < kDirectionEpsilon) {
        return Identity();
    }
    // In double, because for nearly opposite directions everything hangs on 1 + cos, which float
    // rounds to 0 long before the directions are exactly opposite.
    const glm::dvec3 from = glm::normalize(glm::dvec3(a));
    const glm::dvec3 to = glm::normalize(glm::dvec3(b));
    const double onePlusCos = 1.0 + glm::dot(from, to);
    if (onePlusCos < kOppositeEpsilon) {
        const glm::vec3 axis = PerpendicularPreferringUp(glm::vec3(from));
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    // (1 + cos, sin * axis) is the half-angle quaternion scaled by 2 cos(angle / 2).
    const glm::dvec3 sinAxis = glm::cross(from, to);
    const glm::dquat q = glm::normalize(glm::dquat(onePlusCos, sinAxis.x, sinAxis.y, sinAxis.z));
    return glm::quat(q);
}

glm::quat Slerp(glm::quat a, glm::quat b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t) {
    a = NormalizedQuat(a);
    b = NormalizedQuat(b);
    float cosTheta = glm::dot(a, b);
    // q and -q are the same rotation; pick the sign that makes the arc the shorter one.
    if (cosTheta < 0.0f) {
        b = -b;
        cosTheta = -cosTheta;
    }
    if (cosTheta > kSlerpLinearThreshold) {
        return NormalizedQuat(a + (b - a) * t);
    }
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    const float weightA = std::sin((1.0f - t) * theta) / sinTheta;
    const float weightB = std::sin(t * theta) / sinTheta;
    return NormalizedQuat(a * weightA + b * weightB);
}

glm::quat Lerp(glm::quat a, glm::quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f) {
        b = -b;
    }
    return NormalizedQuat(a * (1.0f - t) + b * t);
}

glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle <= maxDegrees || angle == 0.0f) {
        return to;
    }
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

float Angle(glm::quat a, glm::quat b) {
    // The rotation from a to b; atan2 stays precise for small angles, unlike acos of the dot.
    const glm::quat relative = glm::conjugate(a) * b;
    const float sinHalf = glm::length(glm::vec3(relative.x, relative.y, relative.z));
    return glm::degrees(2.0f * std::atan2(sinHalf, std::abs(relative.w)));
}

}  // namespace stackfort::math
