#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// Marks a solid box for the navigation bake: agents walk around it, never over or through it.
// The box is `size` around `center` in the object's own space, so by default the object's
// scale and rotation give its shape.
class NavMeshObstacle : public Component {
public:
    static constexpr std::string_view kTypeName = "NavMeshObstacle";
    static void Declare(Declaration<NavMeshObstacle>& d) {
        d.Field("center", &NavMeshObstacle::center).Field("size", &NavMeshObstacle::size).Min(0);
    }

    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

}  // namespace stackfort
