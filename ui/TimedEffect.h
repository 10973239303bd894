#pragma once

// Short-lived effects placed by whoever caused them (a broken node, a finished building): a copy
// of a spawn template that removes itself once its burst has grown and faded, so its creator
// never tracks it.

#include <glm/vec3.hpp>

namespace stackfort {

class GameObject;
class Scene;

// Seconds until the effect's burst has finished; 0 for an object without one.
float EffectLifetime(const GameObject& effect);

// Places a copy of `effect` at `position`, keeping the template's rotation.
GameObject& SpawnTimedEffect(Scene& scene, const GameObject& effect, glm::vec3 position);

}  // namespace stackfort
