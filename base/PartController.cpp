#include "base/PartController.h"

#include <glm/glm.hpp>

#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace stackfort {
namespace {

constexpr float kFlightRate = 3.0f;       // of the remaining way, per second
constexpr float kRestDistance2 = 1e-10f;  // squared distance counted as arrived

}  // namespace

void PartController::Declare(Declaration<PartController>& d) {
    d.Operation("ResetStartPosition", &PartController::ResetStartPosition)
        .Operation("DefaultPosition", &PartController::DefaultPosition)
        .Operation("MoveToPoint", &PartController::MoveToPoint);
}

void PartController::Start() {
    // The site may have captured the pose already while it initialised; a part it then snapped
    // into place must keep its scattered pose as the start pose, or a rebuilt site would show
    // it already built.
    if (isOpenGame) SetDefaultPosition();
}

void PartController::SetDefaultPosition() {
    isOpenGame = false;
    startPosition = transform().localPosition();
    startRotation = transform().localRotation();
}

void PartController::ResetStartPosition() {
    if (isOpenGame) SetDefaultPosition();
    StopRoutine(moveCoroutine);
    transform().SetLocalPosition(startPosition);
    transform().SetLocalRotation(startRotation);
}

void PartController::DefaultPosition() {
    StopRoutine(moveCoroutine);
    transform().SetLocalPosition(glm::vec3(0.0f));
    transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void PartController::MoveToPoint() {
    if (!gameObject().activeInHierarchy()) return;
    StopRoutine(moveCoroutine);
    moveCoroutine = StartRoutine(MoveToPointCoroutine());
}

Routine PartController::MoveToPointCoroutine() {
    const glm::quat rest(1.0f, 0.0f, 0.0f, 0.0f);
    while (true) {
        const glm::vec3 position = transform().localPosition();
        if (glm::dot(position, position) < kRestDistance2) co_return;
        const float step = glm::clamp(kFlightRate * scene().time().deltaTime, 0.0f, 1.0f);
        transform().SetLocalPosition(glm::mix(position, glm::vec3(0.0f), step));
        glm::quat rotation = transform().localRotation();
        // Along the shorter way, so a part never spins the long way round.
        if (glm::dot(rotation, rest) < 0.0f) rotation = -rotation;
        transform().SetLocalRotation(glm::normalize(glm::lerp(rotation, rest, step)));
        co_await NextFrame();
    }
}

}  // namespace stackfort
