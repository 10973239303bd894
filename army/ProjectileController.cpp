/*
 * Flies a projectile forward and turns its first touch of a unit, building or hero into damage.
 * Start settles the damage, starts the lifetime countdown and detaches bulletEffectTank; Update
 * then moves the object. Both touch callbacks lead to Hit, which destroys the projectile once it
 * has struck, as the countdown otherwise does. The upgrade methods save what LoadDamage reads in
 * Start, so a raised damage does not reach projectiles already in flight.
 */
#include "army/ProjectileController.h"

#include <fmt/format.h>

#include "army/BotController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "ui/TextController.h"

namespace stackfort {
namespace {

// Explosions and hit effects burst at a body's middle, not at its feet.
constexpr glm::vec3 kEffectOffset{0.0f, 2.0f, 0.0f};

}  // namespace

void ProjectileController::Declare(Declaration<ProjectileController>& d) {
    d.Field("_projectileCharacter", &ProjectileController::_projectileCharacter)
        .Field("damage", &ProjectileController::damage)
        .Min(0)
        .Field("liveTimeProjectile", &ProjectileController::liveTimeProjectile)
        .Min(0)
        .Field("speedProjectile", &ProjectileController::speedProjectile)
        .Min(0)
        .Field("damageTextPrefab", &ProjectileController::damageTextPrefab)
        .Field("bulletEffectTank", &ProjectileController::bulletEffectTank)
        .Field("explosionBullet", &ProjectileController::explosionBullet)
        .Operation("IncreaseDamagePlayer", &ProjectileController::IncreaseDamagePlayer)
        .Operation("IncreaseDamageTurret", &ProjectileController::IncreaseDamageTurret)
        .Validate(CheckBody);
}

// Hits come from the physics engine, and a projectile moves several of its own lengths per
// step: only a swept kinematic body reports every touch on the way.
void ProjectileController::CheckBody(const ProjectileController& self, ValidationReport& report) {
    const Rigidbody* body = self.GetComponent<Rigidbody>();
    if (!body || !body->isKinematic() || !body->continuousDetection())
        report.Error(
            "a projectile needs a Rigidbody on its object with isKinematic and "
            "continuousDetection on");
    if (!self.GetComponent<Collider>())
        report.Error("a projectile needs a collider on its object to touch what it hits");
    // Start detaches this effect, so it has to be a separate object below the projectile; an unset
    // one passes.
    if (self.bulletEffectTank && (self.bulletEffectTank.get() == &self.gameObject() ||
                                  !self.bulletEffectTank->transform().IsChildOf(self.transform())))
        report.FieldError("bulletEffectTank",
                          "must be inside the projectile: it is left behind where it starts");
    CheckTextTemplate(self.damageTextPrefab, report);
}

// An unset template passes because ShowDamageText then shows nothing; one without a TextController
// could never be given its number.
void ProjectileController::CheckTextTemplate(const Ref<GameObject>& textTemplate,
                                             ValidationReport& report) {
    if (textTemplate && !textTemplate->GetComponent<TextController>())
        report.FieldError("damageTextPrefab", "must be a template with a TextController");
}

// ---- Start and flight ----

void ProjectileController::Start() {
    LoadDamage();
    StartRoutine(DestroyBullet());
    if (bulletEffectTank) bulletEffectTank->transform().SetParent(nullptr, true);
}

// A turret projectile without a saved value keeps the scene's damage, while the hero's falls back
// to kPlayerDefaultDamage. The turret key comes from this object's name and IncreaseDamageTurret
// builds it from the template's, so both names must yield the same key for the upgrade to be
// found.
void ProjectileController::LoadDamage() {
    switch (_projectileCharacter) {
        case ProjectileCharacter::Turret: {
            const auto key = keys::DamageBullet.For(gameObject().name());
            if (progress().Has(key)) damage = progress().Get(key);
            break;
        }
        case ProjectileCharacter::Player:
            damage = progress().Has(keys::DamageBulletPlayer)
                         ? progress().Get(keys::DamageBulletPlayer)
                         : kPlayerDefaultDamage;
            break;
        case ProjectileCharacter::Bots:
            break;
    }
}

Routine ProjectileController::DestroyBullet() {
    // With the defaults, 2 seconds at 30 units per second give a reach of about 60 units.
    co_await Wait(liveTimeProjectile);
    scene().Destroy(gameObject());
}

void ProjectileController::Update() {
    MovingBullet();
}

void ProjectileController::MovingBullet() {
    // Scaled by the frame time: at 30 units per second, a 0.02 second frame moves it 0.6 units.
    transform().Translate(transform().forward() * speedProjectile * scene().time().deltaTime);
}

// ---- Hits ----

void ProjectileController::OnCollisionEnter(Collider& other) {
    Hit(other.gameObject());
}

// A sensor zone on a building (a window's zone, a mine's pile) is not the building's body.
void ProjectileController::OnTriggerEnter(Collider& other) {
    if (!other.isTrigger()) Hit(other.gameObject());
}

// Looks for a unit, then a building, then the hero, and damages the first match. isHit is set
// before the effects, so a second touch does nothing. The text is shown ahead of GetDamage, so it
// does not depend on what a killing hit does to the target. A building gets no explosion and the
// hero no text.
void ProjectileController::Hit(GameObject& touched) {
    if (isHit) return;
    if (auto* unit = touched.GetComponent<BotController>()) {
        isHit = true;
        ShowDamageText(scene(), damageTextPrefab.get(), unit->DamageTextPlace(), damage);
        SpawnExplosion(touched.transform().position());
        unit->GetDamage(damage);
    } else if (auto* building = touched.GetComponent<CompleteBuildingController>()) {
        isHit = true;
        ShowDamageText(scene(), damageTextPrefab.get(), building->DamageTextPlace(), damage);
        building->GetDamage(damage);
    } else if (auto* hero = touched.GetComponent<PlayerController>()) {
        isHit = true;
        SpawnExplosion(touched.transform().position());
        hero->GetDamage(damage);
    } else {
        return;  // scenery: the projectile flies on until its lifetime ends
    }
    scene().Destroy(gameObject());
}

// Placed from the touched object's position, not the point of contact: an object at height 1 gets
// the burst at height 3.
void ProjectileController::SpawnExplosion(glm::vec3 position) {
    if (explosionBullet)
        scene().Instantiate(*explosionBullet, position + kEffectOffset, math::Identity());
}

std::string ProjectileController::DamageText(int amount) {
    return fmt::format("-{0}", amount);
}

void ProjectileController::ShowDamageText(Scene& scene, const GameObject* textTemplate,
                                          const GameObject* textPlace, int amount) {
    if (!textTemplate || !textPlace) return;
    const Transform& place = textPlace->transform();
    // Only the tilt around x is taken over, so a unit turning around y does not turn the number.
    GameObject& copy = scene.Instantiate(*textTemplate, place.position(),
                                         math::Euler(place.eulerAngles().x, 0.0f, 0.0f));
    if (auto* floating = copy.GetComponent<TextController>())
        floating->ChangeText(DamageText(amount));
}

// ---- Upgrades ----

// Both start from the saved damage when there is one: the template itself comes back with its
// scene value after every restart, while the save keeps the upgrades.
void ProjectileController::IncreaseDamagePlayer(int boostDamage) {
    // With nothing saved, a boost of 2 gives 4 + 2 = 6; a later boost of 3 starts from the saved 6
    // and gives 9.
    const int base = progress().Has(keys::DamageBulletPlayer)
                         ? progress().Get(keys::DamageBulletPlayer)
                         : kPlayerDefaultDamage;
    damage = base + boostDamage;
    progress().Set(keys::DamageBulletPlayer, damage);
}

void ProjectileController::IncreaseDamageTurret(int boostDamage) {
    const auto key = keys::DamageBullet.For(gameObject().name());
    // Without a save the template's own damage is the base: 1 with a boost of 2 saves 3.
    if (progress().Has(key)) damage = progress().Get(key);
    damage += boostDamage;
    progress().Set(key, damage);
}

}  // namespace stackfort
