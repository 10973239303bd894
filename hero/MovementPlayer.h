#pragma once

// The hero's walk under the joystick: each fixed step sets the body's velocity at full speed
// along the stick, turns the hero toward the way it walks and drives the legs ("StateDown") and
// upper body ("StateUp") of its animator. Also the turn toward the camera for upgrade windows and
// the footstep sound, which the run animation's footstep moments call.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class Animator;
class AudioSource;
class Rigidbody;
class ShotController;

class MovementPlayer : public Component {
public:
    static constexpr std::string_view kTypeName = "MovementPlayer";
    static void Declare(Declaration<MovementPlayer>& d);

    void Start() override;
    void FixedUpdate() override;

    // Bound in the scene to the joystick's value.
    void GetMovementVector(glm::vec2 newMoveVector) { moveVector = newMoveVector; }
    void StartRotation();
    void StopRotation();
    void PlaySound();

    bool IsCanMove() const { return isCanMove; }
    void SetIsCanMove(bool value) { isCanMove = value; }
    bool IsMoving() const { return isMoving; }
    void SetIsMoving(bool value) { isMoving = value; }
    glm::vec2 MoveVector() const { return moveVector; }
    void SetMoveVector(glm::vec2 value) { moveVector = value; }
    float CurrentSpeed() const { return currentSpeed; }
    // The turn toward the camera; the upgrade window's pose stops it directly when it closes.
    RoutineHandle& StartRotationHandle() { return startRotationCoroutine; }

private:
    void Initilization();
    void Movement();
    void Walk();
    void Stand();
    void StopLegs();
    void TurnToward(glm::vec2 direction);
    Routine StartRotationCoroutine();
    // An upper-body pose that walking or stopping must not cut short: a mining swing, or the
    // aim while the auto-fire has an enemy.
    bool KeepsUpperState(int kept) const;
    void SetState(const char* parameter, int value);
    void SetHorizontalVelocity(glm::vec3 velocity);

    // Scene-configured.
    float speedRotation = 5.0f;
    float maximumSpeed = 5.0f;
    Ref<AudioSource> audioSourceStep;
    Ref<ShotController> _shotController;

    // Run-time state.
    float currentSpeed = 0.0f;
    bool isCanMove = true;
    bool isMoving = false;
    RoutineHandle startRotationCoroutine;
    glm::quat tempRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 moveVector{0.0f};
    Ref<Rigidbody> _rigidbody;
    Ref<Animator> _animator;
};

}  // namespace stackfort
