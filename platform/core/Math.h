#pragma once

// Vector, rotation and scalar helpers over GLM.
//
// Conventions: Y is up, +Z is forward, +X is right. Rotations are the standard right-handed ones,
// so +90 degrees about Y turns +Z into +X. Euler angles are degrees applied Z first, then X, then
// Y: Euler(x, y, z) == Ry(y) * Rx(x) * Rz(z). Positive X pitches the forward axis down.
//
// Degenerate input (zero vectors, zero axes, parallel directions) gives a usable result, never NaN.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace stackfort::math {

inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// Vectors shorter than this have no meaningful direction: they normalise to zero.
inline constexpr float kDirectionEpsilon = 1e-5f;

// ---- Scalars ----

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);
// Interpolation with t clamped to [0, 1].
float Lerp(float a, float b, float t);
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Steps by at most maxDelta and lands exactly on target when within reach; a negative step
// moves away. The vector and angle versions below behave the same way.
float MoveTowards(float current, float target, float maxDelta);
// Wraps t into [0, length); 0 when length <= 0.
float Repeat(float t, float length);
// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Like Lerp, along the shortest way round; the result is not wrapped.
float LerpAngle(float a, float b, float t);
// Like MoveTowards, along the shortest way round; returns target once within reach.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Equality within a tolerance that scales with the magnitude of the values (absolute below 1).
bool Approximately(float a, float b, float tolerance = 1e-5f);

// ---- Vectors ----

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t);
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t);
glm::vec2 MoveTowards(glm::vec2 current, glm::vec2 target, float maxDistance);
glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance);
float Distance(glm::vec2 a, glm::vec2 b);
float Distance(glm::vec3 a, glm::vec3 b);
float Magnitude(glm::vec2 v);
float Magnitude(glm::vec3 v);
float Dot(glm::vec2 a, glm::vec2 b);
float Dot(glm::vec3 a, glm::vec3 b);
glm::vec3 Cross(glm::vec3 a, glm::vec3 b);
// Unit vector, or zero for a vector shorter than kDirectionEpsilon.
glm::vec2 Normalized(glm::vec2 v);
glm::vec3 Normalized(glm::vec3 v);
// Shortens v to maxLength if it is longer; a negative maxLength counts as 0.
glm::vec2 ClampMagnitude(glm::vec2 v, float maxLength);
glm::vec3 ClampMagnitude(glm::vec3 v, float maxLength);
// Unsigned angle in degrees, in [0, 180]; 0 when either vector is zero.
float Angle(glm::vec3 from, glm::vec3 to);
// Angle in degrees, signed as a right-handed turn about axis: for vectors perpendicular to axis,
// AngleAxis(SignedAngle(from, to, axis), axis) * from points along to.
float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis);
// v without its component along planeNormal; v itself when the normal is zero.
glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 planeNormal);

// ---- Rotations ----

glm::quat Identity();
glm::quat Inverse(glm::quat q);
// Euler angles in degrees: Ry(y) * Rx(x) * Rz(z).
glm::quat Euler(glm::vec3 degrees);
inline glm::quat Euler(float x, float y, float z) {
    return Euler(glm::vec3{x, y, z});
}
// Euler angles of q, each in [0, 360), with Euler(EulerAngles(q)) the same rotation as q.
// At gimbal lock (x = +-90) the whole turn about the vertical goes into y and z is 0.
glm::vec3 EulerAngles(glm::quat q);
// Rotation of degrees about axis; identity for a zero axis.
glm::quat AngleAxis(float degrees, glm::vec3 axis);
// Rotation that turns +Z to forward with its up as close to up as possible. Identity for a zero
// forward; when forward is parallel to up, the smallest rotation from +Z to forward.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = kUp);
// Smallest rotation that turns direction a into direction b; identity if either is zero.
glm::quat FromToRotation(glm::vec3 a, glm::vec3 b);
// Spherical interpolation along the shorter arc; t clamped to [0, 1].
glm::quat Slerp(glm::quat a, glm::quat b, float t);
// Spherical interpolation along the shorter arc; t outside [0, 1] extrapolates.
glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t);
// Normalised linear interpolation along the shorter arc; t clamped to [0, 1].
glm::quat Lerp(glm::quat a, glm::quat b, float t);
// Turns from towards to by at most maxDegrees, never past to; a negative step turns away.
glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees);
// Angle in degrees, in [0, 180], of the rotation that takes a to b.
float Angle(glm::quat a, glm::quat b);

}  // namespace stackfort::math
