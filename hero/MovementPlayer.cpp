#include "hero/MovementPlayer.h"

#include <algorithm>
#include <cmath>

#include "hero/ShotController.h"
#include "hero/StateAnim.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "progress/Progress.h"

namespace stackfort {
namespace {

constexpr const char* kStateUp = "StateUp";
constexpr const char* kStateDown = "StateDown";
// Fraction of the remaining angle closed per second of walking, times the step length.
constexpr float kTurnRate = 10.0f;
// The pose the hero takes to face the camera while an upgrade window is open.
constexpr float kFacingCameraYaw = 180.0f;
// Closer than this the two rotations count as the same.
constexpr float kSameRotationDot = 0.999999f;

constexpr int StateValue(StateAnim state) {
    return static_cast<int>(state);
}

}  // namespace

void MovementPlayer::Declare(Declaration<MovementPlayer>& d) {
    d.Field("speedRotation", &MovementPlayer::speedRotation)
        .Min(0)
        .Field("maximumSpeed", &MovementPlayer::maximumSpeed)
        .Min(0)
        .Field("audioSourceStep", &MovementPlayer::audioSourceStep)
        .Field("_shotController", &MovementPlayer::_shotController)
        .Operation("GetMovementVector", &MovementPlayer::GetMovementVector)
        .Operation("StartRotation", &MovementPlayer::StartRotation)
        .Operation("StopRotation", &MovementPlayer::StopRotation)
        .Operation("PlaySound", &MovementPlayer::PlaySound);
}

void MovementPlayer::Start() {
    Initilization();
}

void MovementPlayer::Initilization() {
    _rigidbody = GetComponent<Rigidbody>();
    _animator = GetComponent<Animator>();
}

void MovementPlayer::FixedUpdate() {
    Movement();
}

void MovementPlayer::Movement() {
    if (!isCanMove) {
        // Held in place; the upper body and IsMoving stay as they were, so the auto-fire does
        // not aim at a hero that was stopped mid-walk.
        SetHorizontalVelocity(glm::vec3(0.0f));
        StopLegs();
        return;
    }
    currentSpeed = std::max(maximumSpeed, 0.0f);
    if (moveVector.x != 0.0f || moveVector.y != 0.0f) {
        Walk();
        return;
    }
    Stand();
    StopLegs();
}

void MovementPlayer::Walk() {
    isMoving = true;
    if (!KeepsUpperState(StateValue(StateAnim::Run)))
        SetState(kStateUp, StateValue(StateAnim::Run));
    SetState(kStateDown, StateValue(StateAnim::Run));
    TurnToward(moveVector);
    // Full speed whatever the stick's deflection.
    const glm::vec3 scaled{moveVector.x * currentSpeed, 0.0f, moveVector.y * currentSpeed};
    SetHorizontalVelocity(math::Normalized(scaled) * currentSpeed);
}

void MovementPlayer::Stand() {
    isMoving = false;
    SetHorizontalVelocity(glm::vec3(0.0f));
    if (!KeepsUpperState(StateValue(StateAnim::Idle)))
        SetState(kStateUp, StateValue(StateAnim::Idle));
}

void MovementPlayer::StopLegs() {
    SetState(kStateDown, StateValue(StateAnim::Idle));
    if (audioSourceStep) audioSourceStep->Stop();
}

void MovementPlayer::TurnToward(glm::vec2 direction) {
    // Stick right is world +X, stick up is world +Z.
    tempRotation = math::LookRotation(glm::vec3(direction.x, 0.0f, direction.y), math::kUp);
    currentRotation =
        math::Slerp(transform().rotation(), tempRotation, scene().time().deltaTime * kTurnRate);
    transform().SetRotation(currentRotation);
}

bool MovementPlayer::KeepsUpperState(int kept) const {
    if (!_animator) return false;
    if (_shotController && _shotController->IsHaveEnemy()) return true;
    const int state = _animator->GetInteger(kStateUp);
    return state == kept || state == StateValue(StateAnim::Mining);
}

void MovementPlayer::SetState(const char* parameter, int value) {
    if (_animator) _animator->SetInteger(parameter, value);
}

void MovementPlayer::SetHorizontalVelocity(glm::vec3 velocity) {
    // The vertical part is left to gravity and the ground.
    if (_rigidbody) _rigidbody->SetVelocity({velocity.x, _rigidbody->velocity().y, velocity.z});
}

void MovementPlayer::StartRotation() {
    StopRotation();
    startRotationCoroutine = StartRoutine(StartRotationCoroutine());
}

void MovementPlayer::StopRotation() {
    if (startRotationCoroutine) StopRoutine(startRotationCoroutine);
}

Routine MovementPlayer::StartRotationCoroutine() {
    tempRotation = math::Euler(0.0f, kFacingCameraYaw, 0.0f);
    // q and -q are the same turn, hence the absolute value.
    while (std::abs(glm::dot(transform().rotation(), tempRotation)) <= kSameRotationDot) {
        const float step = math::Clamp01(speedRotation * scene().time().deltaTime);
        currentRotation = math::Lerp(transform().rotation(), tempRotation, step);
        transform().SetRotation(currentRotation);
        co_await NextFrame();
    }
}

void MovementPlayer::PlaySound() {
    if (audioSourceStep && Progress::Of(*this).Get(keys::SoundEnable) == 1) audioSourceStep->Play();
}

}  // namespace stackfort
