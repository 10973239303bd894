/*
 * Holds a body's settings and velocities and passes them to the physics world it is registered
 * with. Setters store the value first and then call SettingsChanged, because
 * BulletWorld::ApplySettings reads the settings back from this object. While world_ is null,
 * settings and velocities are only kept here and take effect once OnEnable registers the body;
 * forces and moves have no such store and are dropped.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace stackfort {

void Rigidbody::Declare(Declaration<Rigidbody>& d) {
    // Zero passes this bound, yet a dynamic body of mass 0 is simulated at 0.0001, with a warning.
    d.Field("mass", &Rigidbody::mass_)
        .Min(0)
        .Field("drag", &Rigidbody::drag_)
        .Min(0)
        .Field("angularDrag", &Rigidbody::angularDrag_)
        .Min(0)
        .Field("useGravity", &Rigidbody::useGravity_)
        .Field("isKinematic", &Rigidbody::isKinematic_)
        .Field("continuousDetection", &Rigidbody::continuous_)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX_)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY_)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ_)
        .Field("freezePositionX", &Rigidbody::freezePositionX_)
        .Field("freezePositionY", &Rigidbody::freezePositionY_)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ_)
        .Operation("SetKinematic", &Rigidbody::SetKinematic);
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // Normally gone already through OnDisable; this covers a body freed without it.
    if (world_) world_->Remove(*this);
}

void Rigidbody::SetMass(float mass) {
    mass_ = mass;
    SettingsChanged();
}

// Drag 1 leaves exp(-1), about 37% of the speed, after one second; BulletWorld applies a negative
// or non-finite value as no drag.
void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    SettingsChanged();
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    SettingsChanged();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    SettingsChanged();
}

void Rigidbody::SetKinematic(bool kinematic) {
    // BulletWorld::ApplySettings takes the body out of Bullet and adds it again, so an unchanged
    // flag skips that work.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    SettingsChanged();
}

void Rigidbody::SetContinuousDetection(bool continuous) {
    if (continuous_ == continuous) return;
    continuous_ = continuous;
    SettingsChanged();
}

void Rigidbody::SetFreezeRotation(glm::bvec3 freeze) {
    freezeRotationX_ = freeze.x;
    freezeRotationY_ = freeze.y;
    freezeRotationZ_ = freeze.z;
    SettingsChanged();
}

void Rigidbody::SetFreezePosition(glm::bvec3 freeze) {
    freezePositionX_ = freeze.x;
    freezePositionY_ = freeze.y;
    freezePositionZ_ = freeze.z;
    SettingsChanged();
}

glm::vec3 Rigidbody::velocity() const {
    return world_ ? world_->BodyVelocity(*this) : velocity_;
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    // While registered, velocity() asks the world instead; this copy is what BulletWorld::Add
    // starts the body with, and Remove overwrites it with the last motion.
    velocity_ = velocity;
    if (world_) world_->SetBodyVelocity(*this, velocity);
}

glm::vec3 Rigidbody::angularVelocity() const {
    return world_ ? world_->BodyAngularVelocity(*this) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    angularVelocity_ = velocity;
    if (world_) world_->SetBodyAngularVelocity(*this, velocity);
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (world_) world_->AddBodyForce(*this, force, mode);
}

void Rigidbody::MovePosition(glm::vec3 position) {
    // Null means the rotation is not part of this move.
    if (world_) world_->MoveBody(*this, &position, nullptr);
}

void Rigidbody::MoveRotation(glm::quat rotation) {
    if (world_) world_->MoveBody(*this, nullptr, &rotation);
}

void Rigidbody::OnEnable() {
    scene().System<PhysicsWorld>().Add(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Rigidbody::SettingsChanged() {
    if (world_) world_->ApplySettings(*this);
}

}  // namespace stackfort
