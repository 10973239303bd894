#pragma once

#include <array>

#include "platform/physics/Collider.h"

namespace stackfort {

enum class CapsuleDirection { X, Y, Z };

constexpr std::array<const char*, 3> EnumNames(CapsuleDirection) {
    return {"X", "Y", "Z"};
}

// A capsule along one axis of the object: `height` from end to end, caps included, so a height
// below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
public:
    static constexpr std::string_view kTypeName = "CapsuleCollider";
    static void Declare(Declaration<CapsuleCollider>& d);

    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    CapsuleDirection direction() const { return direction_; }
    void SetDirection(CapsuleDirection direction);

    ColliderShape shape() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

}  // namespace stackfort
