#pragma once

// One piece of a construction site's building. It waits scattered around the site at its start
// pose and flies into its rest pose (local origin, no rotation) when its group's unit arrives.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class PartController : public Component {
public:
    static constexpr std::string_view kTypeName = "PartController";
    static void Declare(Declaration<PartController>& d);

    void Start() override;

    // Back to the scattered start pose, capturing it first if that has not happened yet.
    void ResetStartPosition();
    // Straight into the rest pose.
    void DefaultPosition();
    // Starts the flight into the rest pose.
    void MoveToPoint();

    glm::vec3 StartPosition() const { return startPosition; }
    glm::quat StartRotation() const { return startRotation; }
    bool IsFlying() const { return moveCoroutine.IsRunning(); }

private:
    void SetDefaultPosition();
    Routine MoveToPointCoroutine();

    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool isOpenGame = true;
    RoutineHandle moveCoroutine;
};

}  // namespace stackfort
