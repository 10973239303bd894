#pragma once

// Keeps its object over a target at a fixed offset, tilted towards the camera: a unit's health
// bar or marker that must not turn with the unit.

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class FollowerController : public Component {
public:
    static constexpr std::string_view kTypeName = "FollowerController";
    static void Declare(Declaration<FollowerController>& d);

    static constexpr float kPitch = 40.0f;

    void LateUpdate() override;

private:
    // Scene-configured.
    Ref<GameObject> target;
    glm::vec3 offset{0.0f};
};

}  // namespace stackfort
