#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/view/Camera.h"

namespace stackfort {

// A virtual camera that keeps a camera framed on a followed object: the camera looks down at
// `pitch` degrees and turned `yaw` degrees about the vertical, from followDistance away from
// the tracked point (the followed object's position plus trackedObjectOffset). Game code
// changes followDistance and trackedObjectOffset at run time; the rest is scene data.
//
// The camera (the rig's `camera`, or the Camera on the rig's own object) is placed in
// LateUpdate, after everything has moved. damping is the time constant, in seconds of scaled
// time, of the approach to the framed position (0 snaps); the first placement always snaps.
class CameraRig : public Component {
public:
    static constexpr std::string_view kTypeName = "CameraRig";
    static void Declare(Declaration<CameraRig>& d);

    Ref<Transform> follow;
    Ref<Camera> camera;
    float followDistance = 10.0f;
    glm::vec3 trackedObjectOffset{0.0f};
    float pitch = 50.0f;
    float yaw = 0.0f;
    float damping = 0.0f;

    // Where the camera sits once it has caught up, for the current target and values.
    glm::vec3 FramedPosition() const;
    glm::quat FramedRotation() const;
    // Places the camera at the framed pose at once.
    void SnapToTarget();

    void LateUpdate() override;

private:
    Transform* CameraTransform() const;

    bool placed_ = false;
};

}  // namespace stackfort
