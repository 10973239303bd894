#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// Marks walkable ground for the navigation bake: a box of `size` around `center` in the
// object's own space, so the object's scale and rotation shape it too. A size with no height
// is a plane. Only its faces flat enough for agents to walk on become walkable.
class NavMeshSurface : public Component {
public:
    static constexpr std::string_view kTypeName = "NavMeshSurface";
    static void Declare(Declaration<NavMeshSurface>& d) {
        d.Field("center", &NavMeshSurface::center).Field("size", &NavMeshSurface::size).Min(0);
    }

    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f, 0.0f, 1.0f};
};

}  // namespace stackfort
