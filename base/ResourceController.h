#pragma once

// A piece of resource in one of its three forms: a node standing on the map until the hero
// breaks it, a drop piece bursting out of a broken node and homing in on the hero, or an item of
// a stack: of the hero's carried stack, flying into a construction site when handed over, or of
// the mine's, travelling from where the mine made it into its stack.

#include <array>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace stackfort {

class BuildController;
class DestroyController;
class MineController;
class PlayerController;
class Rigidbody;

enum class TypeResource { FullResource = 0, DropResourse = 1, InventoryResource = 2 };
constexpr std::array<const char*, 3> EnumNames(TypeResource) {
    return {"FullResource", "DropResourse", "InventoryResource"};
}

class ResourceController : public Component {
public:
    static constexpr std::string_view kTypeName = "ResourceController";
    static void Declare(Declaration<ResourceController>& d);

    void OnEnable() override;
    void Start() override;

    // A node hides, shows its drop pieces and leaves its break effect; the other forms ignore it.
    void BrokeResource();
    // Leaves the stack and flies into the site, which has counted the unit already.
    void FlyToBuild(BuildController& site);
    // The mine that made this item, told of its arrival.
    void SetMine(MineController& mine);
    // A mined item's trip: straight to `targetPostion1`, homing on `targetPostion2`, then, counted
    // by the mine, settling into the stack slot the mine hands it (world positions).
    void GoToPoint(glm::vec3 targetPostion1, glm::vec3 targetPostion2);

    TypeResource Type() const { return typeResource; }
    const Ref<Transform>& MainPrefab() const { return mainPrefab; }
    bool IsFakeResource() const { return isFakeResource; }
    int CountCollectResource() const { return countCollectResource; }

    // The random starting tumble of a drop piece, whole degrees in [-45, 44] on each axis.
    static constexpr int kTumbleMin = -45;
    static constexpr int kTumbleEnd = 45;
    // A drop piece is credited this close to the hero, aiming this far above its feet.
    static constexpr float kCollectDistance = 1.0f;
    static constexpr float kAimHeight = 0.5f;
    // A stack item has reached its site this close to the site's position.
    static constexpr float kArrivalDistance = 0.1f;
    // A mined item's trip: its straight leg's speed and end, its homing leg's rate and end, and
    // how near its slot it comes to rest.
    static constexpr float kMineLegSpeed = 4.0f;
    static constexpr float kMineLegEnd = 0.1f;
    static constexpr float kMineHomingRate = 5.0f;
    static constexpr float kMineHomingEnd = 1.5f;
    static constexpr float kMineSlotEnd = 0.01f;

private:
    void Initialization();
    bool FindPlayer();
    Routine FlyToPlayerCoroutine();
    Routine FlyToBuildCoroutine(Ref<BuildController> site);
    Routine GoToPointCoroutine(glm::vec3 targetPostion1, glm::vec3 targetPostion2);
    float Step(float rate) const;

    // Scene-configured.
    TypeResource typeResource = TypeResource::FullResource;
    Ref<GameObject> dropResource;
    Ref<DestroyController> brokeEffect;  // removes itself
    Ref<Transform> mainPrefab;
    float speedResource = 5.0f;
    float delayToCollect = 0.5f;
    bool isFakeResource = false;
    int countCollectResource = 1;

    // Run-time state.
    Ref<PlayerController> _playerController;
    Ref<Rigidbody> _rigidbody;
    Ref<MineController> _mineController;
    glm::vec3 currentPosition{0.0f};  // the slot in the mine's stack, in the stack's space
    bool isWaitingForPlayer = false;
};

}  // namespace stackfort
