#pragma once

// A small battlefield for the army tests, loaded from a scene file text through the real loader
// with real physics, a navigation mesh baked from its ground, a real save and the service
// doubles:
//
//   Ground: 160 x 160, walkable, on the Ground layer (scenery for projectiles).
//   Points: PlayerPoints/P0..P3 at z = -20 and EnemyPoints/P0..P3 at z = +20, four standing
//   points each (x = -6, -2, 2, 6) on the Point layer; PlayerBackupPoints/B0, B1.
//   PlayerMainPoint (0, 0, -70) and EnemyMainPoint (0, 0, 70): what units defend and charge.
//   PlayerBarracks and EnemyBarracks, inactive until a test shows them (`playerBarracks` and
//   `enemyBarracks` override their fields), with the window and its labels in Canvas/.
//   EnemyTower: an enemy plain building, inactive until shown. Hero far off in a corner.
//   Templates/: unit templates (see UnitTemplate), projectiles, the floating damage text and
//   an explosion.
//
// Layers keep each side's projectiles off its own units, buildings and hero.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "army/BarracksController.h"
#include "army/BotController.h"
#include "army/PointsUnitsController.h"
#include "army/ProjectileController.h"
#include "army/WeaponController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/animation/Animator.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "tests/TestSceneLoader.h"
#include "tests/services/ServiceDoubles.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace army_test {

using test_scene::At;
using test_scene::Obj;
Json OnLayer(Json object, const char* layer);
// Merges `overrides` into the first component of `object` (its main component).
Json Override(Json object, const Json& overrides);

struct UnitLook {
    std::string name;
    std::string type = "BotController";
    bool player = true;
    bool melee = false;
    bool vehicle = false;
    // Merged over the BotController's fields.
    Json overrides = Json::object();
};

// A unit template under Templates/: a BotController with its agent, a kinematic body and one
// solid capsule (the body the enemy finds, hits and that meets the standing points), a muzzle,
// a text place, a health bar, a model, an animator over "State", an attack sound and, for melee
// units, a sword.
Json UnitTemplate(const UnitLook& look);
Json ProjectileTemplate(const std::string& name, bool player, const Json& overrides,
                        const Json& children = Json::array());
Json Points(const std::string& name, float z, int count, const char* prefix);

}  // namespace army_test

struct ArmyTestLayout {
    std::vector<army_test::UnitLook> units = {
        {.name = "Soldier"},
        {.name = "Swordsman", .melee = true},
        {.name = "Tank", .vehicle = true},
        {.name = "EnemySoldier", .player = false},
        {.name = "EnemySwordsman", .player = false, .melee = true},
        // Targets that never look for anyone.
        {.name = "Dummy", .player = false, .overrides = {{"radiusDetect", 0}, {"health", 1000}}},
        {.name = "PlayerDummy", .overrides = {{"radiusDetect", 0}, {"health", 1000}}}};
    Json playerBullet = Json::object();
    Json playerBulletChildren = Json::array();
    Json enemyBullet = Json::object();
    // Merged over the barracks' fields.
    Json playerBarracks = Json::object();
    Json enemyBarracks = Json::object();
    // Merged over the wave controller's fields.
    Json waves = Json::object();
    Json extraObjects = Json::array();
};

Json ArmyTestFile(const ArmyTestLayout& layout);

// The loaded battlefield, stepped at 60 frames per second.
class ArmyTestScene {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    ArmyTestScene(SaveStore* store, const ArmyTestLayout& layout = {});
    // A file expected to fail keeps its errors to itself.
    ArmyTestScene(SaveStore* store, const Json& file, bool reportErrors);

    bool loaded() const { return loaded_; }
    const std::vector<std::string>& errors() const { return errors_; }

    Scene& scene() { return *scene_; }
    GameObject* Find(std::string_view path) { return scene_->Find(path); }
    GameObject& Object(std::string_view path);
    template <class T>
    T& Get(std::string_view path) {
        return *Object(path).GetComponent<T>();
    }
    bool Shown(std::string_view path) { return Object(path).activeSelf(); }
    std::string Text(std::string_view path) { return Get<UiText>(path).text(); }

    WaveController& waves() { return Get<WaveController>("Waves"); }
    PlayerController& hero() { return Get<PlayerController>("Hero"); }
    BarracksController& playerBarracks() { return Get<BarracksController>("PlayerBarracks"); }
    BarracksController& enemyBarracks() { return Get<BarracksController>("EnemyBarracks"); }
    PointsUnitsController& points(std::string_view path) {
        return Get<PointsUnitsController>(path);
    }

    // A unit copied from Templates/<name> and sent by hand as a spawner sends it: to `point`
    // (a path), charging `attackPoint` when a wave starts, owned by no barracks.
    BotController& Spawn(const std::string& name, glm::vec3 at, std::string_view point,
                         std::string_view attackPoint, TypeBarracks kind = TypeBarracks::Soldier);
    // A unit that stays where it is put: its own point is a bare spot (no collider, so it never
    // takes position) at `at`.
    BotController& Place(const std::string& name, glm::vec3 at,
                         TypeBarracks kind = TypeBarracks::Soldier);
    // The units of `list` still alive, in order.
    static std::vector<BotController*> Alive(const std::vector<Ref<BotController>>& list);

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene_->Step(kFrame);
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    bool StepUntil(const std::function<bool()>& condition, float limitSeconds);
    double Time() const { return scene_->time().time; }

    FakeAds ads;
    FakeAnalytics analytics;

private:
    ServiceRegistry services_;
    std::unique_ptr<Scene> scene_;
    bool loaded_ = false;
    std::vector<std::string> errors_;
    int spots_ = 0;
};

// Where the unit stands on the ground, ignoring any hover height.
inline glm::vec2 Ground(const BotController& unit) {
    const glm::vec3 p = unit.transform().position();
    return {p.x, p.z};
}

inline int AnimationState(const BotController& unit) {
    return unit.GetComponent<Animator>()->GetInteger("State");
}

}  // namespace stackfort
