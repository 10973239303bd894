#pragma once

// Brings the camera closer to the hero, framed to show the upgraded hero, while an upgrade
// window is open, and takes it back when the window closes. Either move stops the other's last
// routine, so a window opened and closed quickly reverses the move from where it stands.

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class CameraRig;

class CameraController : public Component {
public:
    static constexpr std::string_view kTypeName = "CameraController";
    static void Declare(Declaration<CameraController>& d);

    void Start() override;

    void StartApproximation();
    void ResetCamera();

private:
    Routine StartApproximationCoroutine();
    Routine ResetCameraCoroutine();
    // One frame's step of the framing offset toward `target`.
    void MoveOffset(glm::vec3 target);

    // Scene-configured.
    Ref<CameraRig> virtualCamera;
    float speedCamera = 5.0f;
    float defaultDistance = 16.0f;
    float levelingDistacne = 10.0f;
    glm::vec3 levelingOffset{0.0f};

    // Run-time state.
    RoutineHandle startApproximationCoroutine;
    RoutineHandle resetCameraCoroutine;
    // The framing the scene gives the rig, which the reset returns to.
    glm::vec3 normalOffset{0.0f};
};

}  // namespace stackfort
