#pragma once

// A turret of either side: every frame it looks for targets around itself, turns its head
// toward the first one the query returns and fires its projectile whenever its cooldown allows.
// A player turret levels up in its window: each level widens its reach, raises its maximum
// health and its projectile's damage and shows the next look, up to its top level.
//
// Saved for player turrets, the part being the turret's name: "Level{0}", "CostLevel{0}",
// "CurrentDistance{0}".

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/CompleteBuildingController.h"
#include "platform/core/LayerMask.h"

namespace stackfort {

class AudioSource;
class Collider;
class PhysicsWorld;
class ProjectileController;

class TurretController : public CompleteBuildingController {
public:
    static constexpr std::string_view kTypeName = "TurretController";
    static void Declare(Declaration<TurretController>& d);

    static constexpr std::string_view kLevelingPlacement = "leveling_buildings";

    void OnEnable() override;
    void Start() override;
    void Update() override;

    void ChangeTurretLevelingWindow(bool isOpen);
    void IncreaseLevelTurret();

    int CurrentLevel() const { return currentLevel; }
    int RadiusDetect() const { return radiusDetect; }
    int CurrentCostLevel() const { return currentCostLevel; }
    bool IsCanShot() const { return isCanShot; }
    glm::quat Target() const { return target; }

private:
    static void CheckProjectile(const TurretController& self, ValidationReport& report);

    void LoadOrSaveLevel();
    void UpdateStage();
    void Shot();
    Routine DelayShot();
    void UpdateText();
    void ShowMax();
    void Reward();
    void SaveLevel();
    void TurnHead();

    // Scene-configured.
    TypeBuildings typeBuildings = TypeBuildings::Player;
    Ref<GameObject> upPoint;
    float speedRotation = 5.0f;
    int radiusDetect = 10;
    glm::vec3 spread{0.0f};
    float cooldownToShot = 1.0f;
    Ref<GameObject> projectilePrefab;
    Ref<GameObject> placeSpawn;
    LayerMask layerMaskTarget;
    std::vector<Ref<GameObject>> stageLeveling;
    int maximumLevelTurretPlayer = 1;
    int currentCostLevel = 100;
    int intervalCostLevel = 50;
    int intervalDamageUp = 1;
    int intervalHealthUp = 10;
    int intervalDistanceUp = 1;
    Ref<ProjectileController> bulletTurret;
    Ref<GameObject> levelingTurretBuildWindow;
    Ref<GameObject> iconMoney;
    Ref<UiText> costLevelText;
    Ref<UiText> levelText;
    Ref<UiImage> button;
    Ref<GameObject> textAD;
    Ref<GameObject> textCoin;
    Ref<AudioSource> audioSourceShot;

    // Run-time state.
    // Reused every frame: the query allocates nothing once it has grown.
    std::vector<Collider*> hitColliders;
    glm::quat target{1.0f, 0.0f, 0.0f, 0.0f};
    int currentLevel = 1;
    bool isCanShot = true;
    PhysicsWorld* physics_ = nullptr;
};

}  // namespace stackfort
