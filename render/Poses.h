#pragma once

#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

class Animator;
class ClipPlayer;

// A procedural change to an object's local pose, about its own origin (a unit's feet): moved,
// turned and scaled in its own axes (+Z forward, +Y up, +X right).
struct Pose {
    glm::vec3 offset{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    glm::mat4 Matrix() const;
    // This pose, then `inner` inside it.
    Pose Then(const Pose& inner) const;
    bool IsIdentity() const;
};

namespace poses {

// The motion of the game's animation states at a moment of their cycle (0..1): Idle breathes,
// Run bobs and sways, Attack lunges, Mining swings, Die falls backwards and stays down. Any other
// state name holds still.
Pose ForState(std::string_view state, float normalizedTime);
// The looping clips of clip players: Bob floats up and down, Pulse swells, Spin turns about the
// vertical, Bounce hops with a squash, Sway rocks side to side. Any other clip holds still.
Pose ForClip(std::string_view clip, float normalizedTime);

// Every layer of an animator, lower layers first; a disabled animator holds still.
Pose Of(const Animator& animator);
Pose Of(const ClipPlayer& player);

}  // namespace poses
}  // namespace stackfort
