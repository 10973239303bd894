/*
 * Keeps a capsule's radius, height and direction and hands them over as a ColliderShape. Setters
 * drop equal values, so ShapeChanged runs for real changes alone.
 */
#include "platform/physics/CapsuleCollider.h"

namespace stackfort {

void CapsuleCollider::Declare(Declaration<CapsuleCollider>& d) {
    d.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius_)
        .Min(0)
        .Field("height", &CapsuleCollider::height_)
        .Min(0)
        .Field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (height_ == height) return;
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction) {
    if (direction_ == direction) return;
    direction_ = direction;
    ShapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape capsule;
    capsule.kind = ColliderShape::Kind::Capsule;
    capsule.radius = radius_;
    capsule.height = height_;
    // The cast relies on X, Y, Z being declared in that order: Y gives 1, the number ColliderShape
    // uses for it.
    capsule.axis = static_cast<int>(direction_);
    return capsule;
}

}  // namespace stackfort
