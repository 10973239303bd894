#pragma once

#include <array>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace stackfort {

// The primitive shapes scenes build their visible objects from. Each is centred on its object
// and fills `size` along the object's axes: a box is size.x by size.y by size.z; a cylinder,
// capsule or cone stands along Y with its diameters in x and z; a cone points up; a plane lies
// flat (size.y unused) facing +Y.
enum class PrimitiveShape { Box, Cylinder, Sphere, Capsule, Cone, Plane };
constexpr std::array<const char*, 6> EnumNames(PrimitiveShape) {
    return {"Box", "Cylinder", "Sphere", "Capsule", "Cone", "Plane"};
}

// What an object looks like: one coloured primitive. Compositions (a unit with a head and a
// gun) are child objects, each with its own MeshRenderer. A colour with alpha below 1 is drawn
// see-through and casts no shadow.
class MeshRenderer : public Component {
public:
    static constexpr std::string_view kTypeName = "MeshRenderer";
    static void Declare(Declaration<MeshRenderer>& d);

    PrimitiveShape shape = PrimitiveShape::Box;
    glm::vec3 size{1.0f};
    glm::vec4 colour{0.8f, 0.8f, 0.8f, 1.0f};
    bool castShadows = true;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stackfort
