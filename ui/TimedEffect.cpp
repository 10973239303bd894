/*
 * Copies an effect template and schedules the copy's removal for the end of its burst.
 */
#include "ui/TimedEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/view/BurstEffect.h"

namespace stackfort {

float EffectLifetime(const GameObject& effect) {
    const BurstEffect* burst = effect.GetComponentInChildren<BurstEffect>(true);
    return burst ? burst->duration : 0.0f;
}

GameObject& SpawnTimedEffect(Scene& scene, const GameObject& effect, glm::vec3 position) {
    GameObject& copy = scene.Instantiate(effect, position, effect.transform().rotation());
    // A copy without a burst has lifetime 0, so its removal is scheduled with no delay.
    scene.Destroy(copy, EffectLifetime(copy));
    return copy;
}

}  // namespace stackfort
