/*
 * Lands delayed melee blows: Attack starts a separate routine for each swing, which waits and then
 * damages the unit, building or hero it finds on the target, looked for in that order.
 */
#include "army/WeaponController.h"

#include "army/BotController.h"
#include "army/ProjectileController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace stackfort {

void WeaponController::Declare(Declaration<WeaponController>& d) {
    d.Field("damage", &WeaponController::damage)
        .Min(0)
        .Field("delayAttack", &WeaponController::delayAttack)
        .Min(0)
        .Field("damageTextPrefab", &WeaponController::damageTextPrefab)
        .Validate([](const WeaponController& self, ValidationReport& report) {
            // An unset template is accepted, and blows then land without a number.
            ProjectileController::CheckTextTemplate(self.damageTextPrefab, report);
        });
}

void WeaponController::Attack(GameObject& target) {
    StartRoutine(DelayAttack(target));
}

// No range check when the blow lands: the swing has been committed to.
Routine WeaponController::DelayAttack(Ref<GameObject> target) {
    co_await Wait(delayAttack);
    // Read only after the wait, through the weak reference: a target destroyed in the meantime
    // reads as null and the blow is dropped.
    GameObject* struck = target.get();
    if (!struck) co_return;
    if (auto* unit = struck->GetComponent<BotController>()) {
        // Shown before the damage is dealt, so the number does not depend on the unit surviving
        // the blow.
        ProjectileController::ShowDamageText(scene(), damageTextPrefab.get(),
                                             unit->DamageTextPlace(), damage);
        unit->GetDamage(damage);
    } else if (auto* building = struck->GetComponent<CompleteBuildingController>()) {
        ProjectileController::ShowDamageText(scene(), damageTextPrefab.get(),
                                             building->DamageTextPlace(), damage);
        building->GetDamage(damage);
    } else if (auto* hero = struck->GetComponent<PlayerController>()) {
        // The hero takes the damage without a floating number.
        hero->GetDamage(damage);
    }
}

}  // namespace stackfort
