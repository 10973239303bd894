/*
 * Moves one resource object according to its type. A full node registers itself with the hero and
 * stands until BrokeResource hides it. A drop piece starts homing on the hero as soon as it is
 * enabled and a hero can be found. A stack item stays idle until its owner calls FlyToBuild or
 * GoToPoint, and a mined one needs SetMine before its homing leg ends, since that is where it
 * reports to the mine. The flights are coroutines that move the transform a little each frame.
 */
#include "base/ResourceController.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "base/BuildController.h"
#include "base/DestroyController.h"
#include "base/MineController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"

namespace stackfort {

void ResourceController::Declare(Declaration<ResourceController>& d) {
    d.Field("typeResource", &ResourceController::typeResource)
        .Field("dropResource", &ResourceController::dropResource)
        .Field("brokeEffect", &ResourceController::brokeEffect)
        .Field("mainPrefab", &ResourceController::mainPrefab)
        .Field("speedResource", &ResourceController::speedResource)
        .Min(0)
        .Field("delayToCollect", &ResourceController::delayToCollect)
        .Min(0)
        .Field("isFakeResource", &ResourceController::isFakeResource)
        .Field("countCollectResource", &ResourceController::countCollectResource)
        .Min(0)
        .Operation("BrokeResource", &ResourceController::BrokeResource)
        .Validate([](const ResourceController& self, ValidationReport& report) {
            if (self.typeResource == TypeResource::FullResource && !self.dropResource)
                report.FieldError("dropResource", "must be set: a node shows it when broken");
        });
}

void ResourceController::OnEnable() {
    Initialization();
}

void ResourceController::Start() {
    // Objects that come before the hero in the scene are enabled before the hero is; they join
    // it on their first frame instead.
    if (isWaitingForPlayer) Initialization();
}

// Searches the scene only while the cached reference is empty. A miss is remembered in
// isWaitingForPlayer, which is what makes Start try again.
bool ResourceController::FindPlayer() {
    if (!_playerController) _playerController = scene().FindObjectOfType<PlayerController>();
    isWaitingForPlayer = !_playerController;
    return !isWaitingForPlayer;
}

// Runs on each enable, and from Start only if the enable found no hero, so the first frame never
// registers a node twice or starts two flights for one drop piece.
void ResourceController::Initialization() {
    if (typeResource == TypeResource::InventoryResource) return;
    if (!FindPlayer()) return;
    if (typeResource == TypeResource::FullResource) {
        _playerController->AddResourceNode(*this);
        return;
    }
    _rigidbody = GetComponent<Rigidbody>();
    StartRoutine(FlyToPlayerCoroutine());
}

void ResourceController::BrokeResource() {
    if (typeResource != TypeResource::FullResource) return;
    SetShown(dropResource, true);
    if (brokeEffect) {
        // The effect appears at the node's position but keeps the rotation of its own prefab.
        scene().Instantiate(brokeEffect->gameObject(), transform().position(),
                            brokeEffect->transform().rotation());
    }
    gameObject().SetActive(false);
}

Routine ResourceController::FlyToPlayerCoroutine() {
    Random& random = scene().random();
    const int x = random.Range(kTumbleMin, kTumbleEnd);
    const int y = random.Range(kTumbleMin, kTumbleEnd);
    const int z = random.Range(kTumbleMin, kTumbleEnd);
    transform().SetRotation(
        math::Euler(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    co_await Wait(delayToCollect);
    // From here on the piece flies by itself: physics must not pull it back.
    if (_rigidbody) _rigidbody->SetKinematic(true);
    // If the hero goes away, the loop ends and the piece stays where it is, uncredited.
    while (_playerController) {
        const glm::vec3 hero = _playerController->transform().position();
        const glm::vec3 position = transform().position();
        // Measured to the hero's own position, while the flight aims 0.5 above it. The aim height
        // must stay below the collect distance of 1.0, or a piece could settle at its aim point
        // and never be collected.
        if (glm::distance(position, hero) <= kCollectDistance) {
            // A fake piece makes the same flight and disappears the same way, but credits nothing.
            if (!isFakeResource) _playerController->GetResource(countCollectResource);
            scene().Destroy(gameObject());
            co_return;
        }
        transform().SetPosition(
            glm::mix(position, hero + glm::vec3(0.0f, kAimHeight, 0.0f), Step(speedResource)));
        co_await NextFrame();
    }
}

void ResourceController::FlyToBuild(BuildController& site) {
    // Detached first, so that the hero's later moves do not carry the item along.
    transform().SetParent(nullptr, true);
    StartRoutine(FlyToBuildCoroutine(Ref<BuildController>(site)));
}

Routine ResourceController::FlyToBuildCoroutine(Ref<BuildController> site) {
    co_await Wait(0.0f);
    while (site) {
        const glm::vec3 target = site->transform().position();
        const glm::vec3 position = transform().position();
        if (glm::distance(position, target) <= kArrivalDistance) break;
        transform().SetPosition(glm::mix(position, target, Step(speedResource)));
        co_await NextFrame();
    }
    // A site that vanished mid-flight takes the item with it.
    scene().Destroy(gameObject());
}

// The share of the remaining way to cover this frame. At rate 5 a 0.02 s frame gives 0.1, so the
// flight slows as it nears its target. Frames of 0.2 s or longer clamp to 1 and land on the target
// instead of overshooting.
float ResourceController::Step(float rate) const {
    return std::clamp(rate * scene().time().deltaTime, 0.0f, 1.0f);
}

void ResourceController::SetMine(MineController& mine) {
    _mineController = &mine;
}

void ResourceController::GoToPoint(glm::vec3 targetPostion1, glm::vec3 targetPostion2) {
    StartRoutine(GoToPointCoroutine(targetPostion1, targetPostion2));
}

// The three legs follow each other within the frame that ends the one before.
Routine ResourceController::GoToPointCoroutine(glm::vec3 targetPostion1, glm::vec3 targetPostion2) {
    // Constant speed here: 4 units per second is 0.08 in a 0.02 s frame.
    while (glm::distance(transform().position(), targetPostion1) > kMineLegEnd) {
        const float step = kMineLegSpeed * scene().time().deltaTime;
        transform().SetPosition(math::MoveTowards(transform().position(), targetPostion1, step));
        co_await NextFrame();
    }
    // This leg ends 1.5 units short of its target, so the item is counted before it gets there and
    // the last leg covers the rest.
    while (glm::distance(transform().position(), targetPostion2) > kMineHomingEnd) {
        transform().SetPosition(
            glm::mix(transform().position(), targetPostion2, Step(kMineHomingRate)));
        co_await NextFrame();
    }
    if (!_mineController) co_return;
    _mineController->AddResource(gameObject());
    // The slot is read before ChangePositionResource steps past it; the other way round the item
    // would take the slot meant for the next one. Nothing is awaited between these calls, so two
    // items arriving in the same frame still get different slots.
    currentPosition = _mineController->GetCurrentPostion();
    _mineController->ChangePositionResource();
    // Local positions from here on, because the slot is given in the stack's space.
    while (glm::distance(transform().localPosition(), currentPosition) > kMineSlotEnd) {
        transform().SetLocalPosition(
            glm::mix(transform().localPosition(), currentPosition, Step(kMineHomingRate)));
        co_await NextFrame();
    }
}

}  // namespace stackfort
