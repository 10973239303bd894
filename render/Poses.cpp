#include "render/Poses.h"

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Math.h"

namespace stackfort {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

float Wave(float t, float cycles = 1.0f) {
    return std::sin(kTau * cycles * t);
}

float SmoothStep(float from, float to, float t) {
    const float x = math::Clamp01((t - from) / (to - from));
    return x * x * (3.0f - 2.0f * x);
}

Pose Turned(glm::vec3 degrees, glm::vec3 offset = glm::vec3(0.0f)) {
    Pose pose;
    pose.rotation = math::Euler(degrees);
    pose.offset = offset;
    return pose;
}

Pose Idle(float t) {
    Pose pose;
    const float breath = 0.5f + 0.5f * Wave(t);
    pose.offset.y = 0.02f * breath;
    pose.scale = {1.0f - 0.01f * breath, 1.0f + 0.025f * breath, 1.0f - 0.01f * breath};
    return pose;
}

// Two steps per cycle: the body rises on each and rocks towards the stepping side.
Pose Run(float t) {
    const float step = std::abs(Wave(t, 1.0f));
    return Turned({8.0f, 0.0f, 6.0f * Wave(t)}, {0.0f, 0.09f * step, 0.0f});
}

// A quick lean into the blow and a slower return.
Pose Attack(float t) {
    const float strike = t < 0.3f ? SmoothStep(0.0f, 0.3f, t) : 1.0f - SmoothStep(0.3f, 1.0f, t);
    return Turned({14.0f * strike, 0.0f, 0.0f}, {0.0f, 0.0f, 0.25f * strike});
}

// Wind up leaning back, strike forward, recover.
Pose Mining(float t) {
    float pitch;
    if (t < 0.5f)
        pitch = -14.0f * SmoothStep(0.0f, 0.5f, t);
    else if (t < 0.65f)
        pitch = math::Lerp(-14.0f, 24.0f, SmoothStep(0.5f, 0.65f, t));
    else
        pitch = 24.0f * (1.0f - SmoothStep(0.65f, 1.0f, t));
    return Turned({pitch, 0.0f, 0.0f});
}

// Topples backwards over the first 60% and then sinks a little into the ground.
Pose Die(float t) {
    const float fall = SmoothStep(0.0f, 0.6f, t);
    return Turned({-88.0f * fall, 0.0f, 0.0f}, {0.0f, -0.25f * SmoothStep(0.6f, 1.0f, t), 0.0f});
}

// Whether a layer under `layer` plays `state` too. Animators have a layer or two: looking again
// costs less than keeping a list every frame.
bool PlayedBelow(const Animator& animator, size_t layer, std::string_view state) {
    for (size_t below = 0; below < layer; ++below) {
        if (animator.CurrentStateName(below) == state) return true;
    }
    return false;
}

}  // namespace

glm::mat4 Pose::Matrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), offset) * glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

Pose Pose::Then(const Pose& inner) const {
    Pose combined;
    combined.offset = offset + rotation * (scale * inner.offset);
    combined.rotation = rotation * inner.rotation;
    combined.scale = scale * inner.scale;
    return combined;
}

bool Pose::IsIdentity() const {
    return offset == glm::vec3(0.0f) && rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f) &&
           scale == glm::vec3(1.0f);
}

namespace poses {

Pose ForState(std::string_view state, float t) {
    if (state == "Idle") return Idle(t);
    if (state == "Run") return Run(t);
    if (state == "Attack") return Attack(t);
    if (state == "Mining") return Mining(t);
    if (state == "Die") return Die(t);
    return {};
}

Pose ForClip(std::string_view clip, float t) {
    Pose pose;
    if (clip == "Bob") {
        pose.offset.y = 0.15f * Wave(t);
    } else if (clip == "Pulse") {
        pose.scale = glm::vec3(1.0f + 0.06f * (0.5f + 0.5f * Wave(t)));
    } else if (clip == "Spin") {
        pose.rotation = math::Euler(0.0f, 360.0f * t, 0.0f);
    } else if (clip == "Bounce") {
        const float hop = std::abs(Wave(t, 0.5f));
        pose.offset.y = 0.25f * hop;
        pose.scale = {1.0f + 0.06f * (1.0f - hop), 1.0f - 0.08f * (1.0f - hop),
                      1.0f + 0.06f * (1.0f - hop)};
    } else if (clip == "Sway") {
        pose.rotation = math::Euler(0.0f, 0.0f, 5.0f * Wave(t));
    }
    return pose;
}

// Layers playing the same state (a hero running with both halves) move the body once, and a
// fall overrides whatever else is playing.
Pose Of(const Animator& animator) {
    if (!animator.isActiveAndEnabled()) return {};
    Pose pose;
    for (size_t layer = 0; layer < animator.layerCount(); ++layer) {
        const std::string_view state = animator.CurrentStateName(layer);
        if (state == "Die") return ForState(state, animator.NormalizedTime(layer));
        if (PlayedBelow(animator, layer, state)) continue;
        pose = pose.Then(ForState(state, animator.NormalizedTime(layer)));
    }
    return pose;
}

Pose Of(const ClipPlayer& player) {
    if (!player.isActiveAndEnabled() || !player.isPlaying()) return {};
    return ForClip(player.clip, player.normalizedTime());
}

}  // namespace poses
}  // namespace stackfort
