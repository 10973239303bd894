/*
 * Plays an explosion sound if sound is on, waits cooldownDestroy seconds and then destroys its own
 * game object, so code that spawns it, such as BuildController with completeEffect, need not
 * remove it.
 */
#include "base/DestroyController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "ui/SoundManager.h"

namespace stackfort {

void DestroyController::Declare(Declaration<DestroyController>& d) {
    d.Field("cooldownDestroy", &DestroyController::cooldownDestroy)
        .Min(0)
        .Field("audioSourceExplosion", &DestroyController::audioSourceExplosion);
}

void DestroyController::Start() {
    if (audioSourceExplosion && SoundManager::SoundOn(*this)) audioSourceExplosion->Play();
    StartRoutine(DestroyCoroutine());
}

Routine DestroyController::DestroyCoroutine() {
    co_await Wait(cooldownDestroy);
    scene().Destroy(gameObject());
}

}  // namespace stackfort
