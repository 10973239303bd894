/*
 * Computes a framed pose from the followed object and eases the camera towards it. Each LateUpdate
 * recomputes the pose from the current fields, so changes to distance or offset take effect on the
 * next update. SnapToTarget does the first placement and sets placed_, which lets later updates
 * blend.
 */
#include "platform/view/CameraRig.h"

#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace stackfort {

void CameraRig::Declare(Declaration<CameraRig>& d) {
    d.Field("follow", &CameraRig::follow)
        .Field("camera", &CameraRig::camera)
        .Field("followDistance", &CameraRig::followDistance)
        .Min(0)
        .Field("trackedObjectOffset", &CameraRig::trackedObjectOffset)
        .Field("pitch", &CameraRig::pitch)
        .Field("yaw", &CameraRig::yaw)
        .Field("damping", &CameraRig::damping)
        .Min(0)
        .Operation("SnapToTarget", &CameraRig::SnapToTarget);
}

glm::quat CameraRig::FramedRotation() const {
    return math::Euler(pitch, yaw, 0.0f);
}

glm::vec3 CameraRig::FramedPosition() const {
    const glm::vec3 tracked =
        (follow ? follow->position() : transform().position()) + trackedObjectOffset;
    // Stepping back along the view direction keeps the tracked point in the middle of the view at
    // any pitch and yaw.
    return tracked - FramedRotation() * math::kForward * followDistance;
}

Transform* CameraRig::CameraTransform() const {
    return camera ? &camera->transform() : &transform();
}

void CameraRig::SnapToTarget() {
    // placed_ stays false here, so the first update with a target still snaps.
    if (!follow) return;
    CameraTransform()->SetPositionAndRotation(FramedPosition(), FramedRotation());
    placed_ = true;
}

void CameraRig::LateUpdate() {
    if (!follow) return;
    const float deltaTime = scene().time().deltaTime;
    // The damping test also protects the division below from zero.
    if (!placed_ || damping <= 0.0f) return SnapToTarget();
    // Exponential approach: the same catch-up whatever the frame rate.
    const float blend = 1.0f - std::exp(-deltaTime / damping);
    // Blends from the camera's present pose, so no separate smoothing state is kept. With damping
    // 0.5, an update of 0.5 s covers 1 - e^-1, about 63% of the way; two of 0.25 s leave the same
    // remainder.
    Transform& moved = *CameraTransform();
    moved.SetPositionAndRotation(math::Lerp(moved.position(), FramedPosition(), blend),
                                 math::Slerp(moved.rotation(), FramedRotation(), blend));
}

}  // namespace stackfort
