#pragma once

// The resource field: replaces broken nodes with fresh ones, oldest first, one every cooldown.

#include <deque>

#include "platform/core/Component.h"

namespace stackfort {

class SpawnResource : public Component {
public:
    static constexpr std::string_view kTypeName = "SpawnResource";
    static void Declare(Declaration<SpawnResource>& d);

    // Queues a broken node's root for replacement.
    void AddFullResource(Transform& resourcePostion);
    // Replaces the nodes queued now, one by one. Several runs share the one queue.
    void StartSpawn();

    size_t QueuedCount() const { return resourcesPosition.size(); }

private:
    Routine SpawnCoroutine();

    // Scene-configured.
    Ref<GameObject> fullResourcePrefab;
    float cooldonwSpawn = 1.0f;

    // Run-time state: roots of broken nodes, first in first out.
    std::deque<Ref<Transform>> resourcesPosition;
};

}  // namespace stackfort
