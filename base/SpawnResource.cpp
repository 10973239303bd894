/*
 * Collects the roots of broken nodes in a queue and swaps them for fresh copies of the prefab,
 * pausing after each swap.
 */
#include "base/SpawnResource.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace stackfort {

void SpawnResource::Declare(Declaration<SpawnResource>& d) {
    d.Field("fullResourcePrefab", &SpawnResource::fullResourcePrefab)
        .Required("broken nodes are replaced by copies of it")
        .Field("cooldonwSpawn", &SpawnResource::cooldonwSpawn)
        .Min(0)
        .Operation("StartSpawn", &SpawnResource::StartSpawn);
}

void SpawnResource::AddFullResource(Transform& resourcePostion) {
    resourcesPosition.emplace_back(resourcePostion);
}

void SpawnResource::StartSpawn() {
    if (!fullResourcePrefab) return;
    StartRoutine(SpawnCoroutine());
}

Routine SpawnResource::SpawnCoroutine() {
    // Fixed at the start, so a run makes no more attempts than there were nodes queued when it
    // began. Two runs started with 3 queued plan 6 attempts between them, hence the check for an
    // empty queue.
    const size_t count = resourcesPosition.size();
    for (size_t i = 0; i < count; ++i) {
        if (resourcesPosition.empty()) co_return;
        const Ref<Transform> queued = resourcesPosition.front();
        resourcesPosition.pop_front();
        // A root destroyed by other means has nothing left to replace.
        if (!queued || !fullResourcePrefab) continue;
        // The copy takes the old root's position, so it is made before that root is destroyed.
        scene().Instantiate(*fullResourcePrefab, queued->position(),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f), &transform());
        scene().Destroy(queued->gameObject());
        co_await Wait(cooldonwSpawn);
    }
}

}  // namespace stackfort
