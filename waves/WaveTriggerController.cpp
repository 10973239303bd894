/*
 * Deals the declared damage to a unit at each trigger entry, keeping no record of earlier hits.
 */
#include "waves/WaveTriggerController.h"

#include "army/BotController.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace stackfort {

void WaveTriggerController::Declare(Declaration<WaveTriggerController>& d) {
    d.Field("damage", &WaveTriggerController::damage).Min(0);
}

void WaveTriggerController::OnTriggerEnter(Collider& other) {
    // Objects without a BotController give null here and are ignored.
    if (auto* unit = other.gameObject().GetComponent<BotController>()) unit->GetDamage(damage);
}

}  // namespace stackfort
