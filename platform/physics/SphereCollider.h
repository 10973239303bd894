#pragma once

#include "platform/physics/Collider.h"

namespace stackfort {

// A sphere of `radius` around the collider's centre.
class SphereCollider : public Collider {
public:
    static constexpr std::string_view kTypeName = "SphereCollider";
    static void Declare(Declaration<SphereCollider>& d);

    float radius() const { return radius_; }
    void SetRadius(float radius);

    ColliderShape shape() const override;

private:
    float radius_ = 0.5f;
};

}  // namespace stackfort
