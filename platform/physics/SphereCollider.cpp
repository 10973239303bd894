/*
 * Describes a collider as a sphere of one stored radius and reports when that radius changes.
 */
#include "platform/physics/SphereCollider.h"

namespace stackfort {

void SphereCollider::Declare(Declaration<SphereCollider>& d) {
    d.Base<Collider>().Field("radius", &SphereCollider::radius_).Min(0);
}

void SphereCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::shape() const {
    ColliderShape sphere;
    sphere.kind = ColliderShape::Kind::Sphere;
    // Unscaled: BulletWorld::BuildShape applies the transform's scale afterwards.
    sphere.radius = radius_;
    return sphere;
}

}  // namespace stackfort
