/*
 * Ties a collider to the physics world while it is enabled. OnEnable registers it with the scene's
 * PhysicsWorld, setters and layer changes then mark it there, and OnDisable takes it out.
 * PhysicsWorld sets and clears world_, which decides whether there is a world to notify.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace stackfort {

namespace {

// One counter for the program: only the relative order of colliders matters.
uint64_t gNextCreationIndex = 0;

}  // namespace

Collider::Collider() : creationIndex_(gNextCreationIndex++) {}

Collider::~Collider() {
    // Normally gone already through OnDisable; this covers a collider freed without it.
    if (world_) world_->Discard(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetCenter(glm::vec3 center) {
    if (center_ == center) return;
    center_ = center;
    ShapeChanged();
}

int Collider::layer() const {
    return gameObject().layer();
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object, so a body there wins over a parent's; a
    // disabled body is passed over and the search goes on upward.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (const auto& component : t->gameObject().components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body && body->isActiveAndEnabled()) return body;
        }
    }
    return nullptr;
}

void Collider::OnEnable() {
    scene().System<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::OnLayerChanged() {
    if (world_) world_->MarkLayerChanged(*this);
}

void Collider::ShapeChanged() {
    if (world_) world_->MarkChanged(*this);
}

}  // namespace stackfort
