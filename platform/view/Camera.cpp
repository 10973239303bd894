/*
 * Turns a camera's pose and lens values into matrices, and converts between world points and
 * screen pixels in both directions. World to screen goes through a ScreenProjector snapshot of
 * both matrices and the pixel size; screen to ray skips the matrices and works from the field of
 * view, the aspect and the transform. Both paths read the lens through the Safe getters, so they
 * agree on the values used while the public fields keep what was set.
 */
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Transform.h"

namespace stackfort {

namespace {

// Keeps a projection finite for points in the camera's own plane.
constexpr float kMinimumDepth = 1e-6f;

}  // namespace

void Camera::Declare(Declaration<Camera>& d) {
    d.Field("fieldOfView", &Camera::fieldOfView)
        .Range(0, 180)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Min(0)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Min(0);
}

void Camera::SetPixelSize(int width, int height) {
    // Keeping both sides at one or more means aspect() never divides by zero.
    pixelWidth_ = std::max(width, 1);
    pixelHeight_ = std::max(height, 1);
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth_) / static_cast<float>(pixelHeight_);
}

float Camera::SafeFieldOfView() const {
    // At 0 degrees the tangent of the half angle is 0 and at 180 it has no finite value, so both
    // ends are kept one degree away.
    return std::clamp(fieldOfView, 1.0f, 179.0f);
}

float Camera::SafeNear() const {
    return std::max(nearClipPlane, 1e-4f);
}

float Camera::SafeFar() const {
    // Far must stay beyond near, or the projection divides by zero. With near 0.3 the lowest far
    // is 0.3 * 1.001 + 0.001 = 0.3013; the fixed term keeps the gap when near is tiny, the factor
    // when it is large.
    return std::max(farClipPlane, SafeNear() * 1.001f + 1e-3f);
}

glm::mat4 Camera::ViewMatrix() const {
    const glm::mat4 unrotate = glm::mat4_cast(glm::inverse(transform().rotation()));
    // glm::translate multiplies on the right, so a point is first moved relative to the camera and
    // then unrotated.
    return glm::translate(unrotate, -transform().position());
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(SafeFieldOfView()), aspect(), SafeNear(), SafeFar());
}

glm::vec3 ScreenProjector::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec4 inView = view * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projection * inView;
    float w = clip.w;
    // The sign is kept, so a point just behind the camera plane still divides by a negative w.
    if (std::abs(w) < kMinimumDepth) w = w < 0.0f ? -kMinimumDepth : kMinimumDepth;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    // Maps -1..1 to 0..pixelSize: at 1080 x 1920, ndc (0, 0) becomes (540, 960).
    const glm::vec2 screen = (ndc + 1.0f) * 0.5f * pixelSize;
    return {screen, inView.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return Projector().WorldToScreenPoint(world);
}

ScreenProjector Camera::Projector() const {
    return {ViewMatrix(),
            ProjectionMatrix(),
            {static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_)}};
}

ScreenRay Camera::ScreenPointToRay(glm::vec2 screen) const {
    const glm::vec2 size(static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_));
    // Inverse of the mapping in ScreenProjector::WorldToScreenPoint.
    const glm::vec2 ndc = screen / size * 2.0f - 1.0f;
    const float tanHalf = std::tan(glm::radians(SafeFieldOfView()) * 0.5f);
    // A point of the view-space plane z = 1.
    const glm::vec3 onPlane(ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f);
    const glm::quat rotation = transform().rotation();
    ScreenRay ray;
    // onPlane has z = 1, so scaling it by the near distance lands exactly on the near plane. It
    // must be the unnormalized vector: a unit one would fall short of that plane away from the
    // screen's centre.
    ray.origin = transform().position() + rotation * (onPlane * SafeNear());
    ray.direction = glm::normalize(rotation * onPlane);
    return ray;
}

}  // namespace stackfort
