#pragma once

#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/physics/ColliderShape.h"

namespace stackfort {

class BulletWorld;
class PhysicsWorld;
class Rigidbody;
struct ColliderEntry;

// A physics shape on an object. Without a rigid body on its object or an ancestor it is static:
// it stays where its transform puts it and follows that transform when code moves it. A trigger
// reports overlaps (OnTrigger*) and never pushes; a solid collider reports contacts
// (OnCollision*) and, on a dynamic body, collides. The object's layer decides what it meets.
// The transform's lossy scale applies to the shape and to its centre.
class Collider : public Component {
public:
    static constexpr std::string_view kTypeName = "Collider";
    static void Declare(Declaration<Collider>& d) {
        d.Field("isTrigger", &Collider::isTrigger_).Field("center", &Collider::center_);
    }

    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's own (scaled) space.
    glm::vec3 center() const { return center_; }
    void SetCenter(glm::vec3 center);
    int layer() const;

    // The nearest enabled rigid body on this object or an ancestor, or null when static.
    Rigidbody* attachedRigidbody() const;
    // Colliders are ordered by creation wherever an order is reported (overlap queries, contact
    // callbacks): earlier created, earlier reported.
    uint64_t creationIndex() const { return creationIndex_; }

    // The unscaled shape in the collider's own space, centred on its origin.
    virtual ColliderShape shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override;

protected:
    // Derived setters call this once their shape changed.
    void ShapeChanged();

private:
    friend class BulletWorld;
    friend class PhysicsWorld;

    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    uint64_t creationIndex_;
    PhysicsWorld* world_ = nullptr;  // set while registered
    ColliderEntry* entry_ = nullptr;
};

}  // namespace stackfort
