/*
 * Moves a camera rig between a close framing and its normal one, a step per frame. Start records
 * the rig's offset as the normal framing, so it must run before the first reset. The two
 * operations start routines that change the follow distance linearly until it passes its limit,
 * while MoveOffset eases the offset beside it.
 */
#include "hero/CameraController.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/view/CameraRig.h"

namespace stackfort {

void CameraController::Declare(Declaration<CameraController>& d) {
    d.Field("virtualCamera", &CameraController::virtualCamera)
        .Required()
        .Field("speedCamera", &CameraController::speedCamera)
        .Min(0)
        .Field("defaultDistance", &CameraController::defaultDistance)
        .Min(0)
        .Field("levelingDistacne", &CameraController::levelingDistacne)
        .Min(0)
        .Field("levelingOffset", &CameraController::levelingOffset)
        .Operation("StartApproximation", &CameraController::StartApproximation)
        .Operation("ResetCamera", &CameraController::ResetCamera);
}

void CameraController::Start() {
    normalOffset = virtualCamera->trackedObjectOffset;
}

void CameraController::StartApproximation() {
    startApproximationCoroutine = StartRoutine(StartApproximationCoroutine());
}

void CameraController::ResetCamera() {
    resetCameraCoroutine = StartRoutine(ResetCameraCoroutine());
}

Routine CameraController::StartApproximationCoroutine() {
    if (resetCameraCoroutine) StopRoutine(resetCameraCoroutine);
    // The distance alone ends the move. With the defaults, 16 down to 10 at 5 units a second takes
    // about 1.2 seconds.
    while (virtualCamera->followDistance >= levelingDistacne) {
        virtualCamera->followDistance -= speedCamera * scene().time().deltaTime;
        MoveOffset(levelingOffset);
        co_await NextFrame();
    }
}

Routine CameraController::ResetCameraCoroutine() {
    if (startApproximationCoroutine) StopRoutine(startApproximationCoroutine);
    while (virtualCamera->followDistance <= defaultDistance) {
        virtualCamera->followDistance += speedCamera * scene().time().deltaTime;
        MoveOffset(normalOffset);
        co_await NextFrame();
    }
}

void CameraController::MoveOffset(glm::vec3 target) {
    // Share of the remaining gap closed this frame: 5 * 0.02 gives 0.1. The cap at 1 keeps a long
    // frame from overshooting the target.
    const float t = std::clamp(speedCamera * scene().time().deltaTime, 0.0f, 1.0f);
    glm::vec3& offset = virtualCamera->trackedObjectOffset;
    offset += (target - offset) * t;
}

}  // namespace stackfort
