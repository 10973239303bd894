#pragma once

#include <array>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class BulletWorld;
class PhysicsWorld;
struct BodyEntry;

enum class ForceMode {
    Force,          // mass * distance / s^2, applied over the next fixed step
    Acceleration,   // distance / s^2 whatever the mass, over the next fixed step
    Impulse,        // mass * distance / s, at once
    VelocityChange  // distance / s whatever the mass, at once
};

inline std::array<std::string_view, 4> EnumNames(ForceMode) {
    return {"Force", "Acceleration", "Impulse", "VelocityChange"};
}

// Makes its object (and the colliders on it and its descendants without a body of their own) a
// moving body. A dynamic body is simulated and its pose is written to the transform after every
// fixed step; code that moves the transform teleports it. A kinematic body follows its transform
// (read before every step), pushes dynamic bodies and is never pushed.
class Rigidbody : public Component {
public:
    static constexpr std::string_view kTypeName = "Rigidbody";
    static void Declare(Declaration<Rigidbody>& d);

    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Velocities decay as exp(-drag * seconds).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    // Fast movers: a kinematic body's motion since the last step (a teleport too) is swept, and
    // the first new touch along it is reported that step even when the body has passed it by;
    // a dynamic body is kept from passing through solids.
    bool continuousDetection() const { return continuous_; }
    void SetContinuousDetection(bool continuous);

    // Locks against rotation about (or motion along) each world axis.
    glm::bvec3 freezeRotation() const {
        return {freezeRotationX_, freezeRotationY_, freezeRotationZ_};
    }
    void SetFreezeRotation(glm::bvec3 freeze);
    glm::bvec3 freezePosition() const {
        return {freezePositionX_, freezePositionY_, freezePositionZ_};
    }
    void SetFreezePosition(glm::bvec3 freeze);

    // World velocity; of a kinematic body, its motion over the last step.
    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 velocity);
    // Radians per second about each world axis.
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(glm::vec3 velocity);
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);

    // Places the body at the next fixed step (the transform follows then); a kinematic body
    // pushes what lies on the way.
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class BulletWorld;
    friend class PhysicsWorld;

    void SettingsChanged();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool continuous_ = false;
    bool freezeRotationX_ = false;
    bool freezeRotationY_ = false;
    bool freezeRotationZ_ = false;
    bool freezePositionX_ = false;
    bool freezePositionY_ = false;
    bool freezePositionZ_ = false;

    // Kept here while the body is out of the world, so a reactivated body moves on.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};

    PhysicsWorld* world_ = nullptr;  // set while registered
    BodyEntry* entry_ = nullptr;
};

}  // namespace stackfort
