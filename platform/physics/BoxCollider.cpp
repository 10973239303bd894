/*
 * Passes a changed size on to the physics world through ShapeChanged, and halves the full edge
 * lengths into the half extents ColliderShape uses.
 */
#include "platform/physics/BoxCollider.h"

namespace stackfort {

void BoxCollider::Declare(Declaration<BoxCollider>& d) {
    d.Base<Collider>().Field("size", &BoxCollider::size_).Min(0);
}

void BoxCollider::SetSize(glm::vec3 size) {
    if (size_ == size) return;
    size_ = size;
    ShapeChanged();
}

ColliderShape BoxCollider::shape() const {
    ColliderShape box;
    box.kind = ColliderShape::Kind::Box;
    box.halfExtents = 0.5f * size_;
    return box;
}

}  // namespace stackfort
