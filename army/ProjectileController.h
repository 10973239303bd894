#pragma once

// A bullet, shell or rocket: copied from its template at a muzzle, already turned, it flies
// straight on and damages the first unit, building or hero it touches, or vanishes when its
// lifetime ends. Who can be touched is the physics layers' business, not this component's.
// Its template says who fires it, which decides where its damage comes from: a unit's is the
// template's, the hero's and a turret's are saved by their upgrades.

#include <array>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "progress/Progress.h"

namespace stackfort {

class Collider;

enum class ProjectileCharacter { Bots = 0, Player = 1, Turret = 2 };
constexpr std::array<const char*, 3> EnumNames(ProjectileCharacter) {
    return {"Bots", "Player", "Turret"};
}

class ProjectileController : public Component {
public:
    static constexpr std::string_view kTypeName = "ProjectileController";
    static void Declare(Declaration<ProjectileController>& d);

    // A hero projectile with no saved damage deals this.
    static constexpr int kPlayerDefaultDamage = 4;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(Collider& other) override;
    void OnTriggerEnter(Collider& other) override;

    // Upgrades, called on the template the upgrade building references.
    void IncreaseDamagePlayer(int boostDamage);
    void IncreaseDamageTurret(int boostDamage);

    void MovingBullet();

    int Damage() const { return damage; }
    ProjectileCharacter Character() const { return _projectileCharacter; }

    // The floating "-{0}" over a damaged unit or building, shared with the melee weapon. Does
    // nothing without a text template.
    static void ShowDamageText(Scene& scene, const GameObject* textTemplate,
                               const GameObject* textPlace, int damage);
    static std::string DamageText(int damage);
    // A text template, when set, must be a floating text.
    static void CheckTextTemplate(const Ref<GameObject>& textTemplate, ValidationReport& report);

private:
    static void CheckBody(const ProjectileController& self, ValidationReport& report);

    void LoadDamage();
    Routine DestroyBullet();
    void Hit(GameObject& touched);
    void SpawnExplosion(glm::vec3 position);
    Progress progress() const { return Progress::Of(*this); }

    // Scene-configured.
    ProjectileCharacter _projectileCharacter = ProjectileCharacter::Bots;
    int damage = 1;
    float liveTimeProjectile = 2.0f;
    float speedProjectile = 30.0f;
    Ref<GameObject> damageTextPrefab;
    Ref<GameObject> bulletEffectTank;
    Ref<GameObject> explosionBullet;

    // Run-time state.
    bool isHit = false;  // one hit per projectile, even when two touches come in the same step
};

}  // namespace stackfort
