#pragma once

#include "platform/physics/Collider.h"

namespace stackfort {

// A box of `size` (full edge lengths) around the collider's centre.
class BoxCollider : public Collider {
public:
    static constexpr std::string_view kTypeName = "BoxCollider";
    static void Declare(Declaration<BoxCollider>& d);

    glm::vec3 size() const { return size_; }
    void SetSize(glm::vec3 size);

    ColliderShape shape() const override;

private:
    glm::vec3 size_{1.0f};
};

}  // namespace stackfort
