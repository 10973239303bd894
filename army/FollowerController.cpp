#include "army/FollowerController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace stackfort {

void FollowerController::Declare(Declaration<FollowerController>& d) {
    d.Field("target", &FollowerController::target)
        .Required()
        .Field("offset", &FollowerController::offset);
}

// After the frame's movement, so the follower never trails its target by a frame.
void FollowerController::LateUpdate() {
    if (!target) return;
    transform().SetPositionAndRotation(target->transform().position() + offset,
                                       math::Euler(kPitch, 0.0f, 0.0f));
}

}  // namespace stackfort
