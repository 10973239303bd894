// The game scene's turrets: a built player turret shoots an enemy unit that comes in range, its
// window opens when the hero walks up (after the first visit) and sells a level for coins, and
// the enemy's tower shoots the player's units and the hero.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "army/BarracksController.h"
#include "army/BotController.h"
#include "army/ProjectileController.h"
#include "base/TurretController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "tests/waves/GameSceneFixture.h"

namespace stackfort {
namespace {

constexpr std::string_view kWestTurret = "PlayerBase/TurretWest/TurretBuildingWest";
constexpr std::string_view kWestWindow = "Canvas/TurretWindows/TurretWest";
constexpr std::string_view kEnemyTower = "EnemyBase/EnemyBuilding1";

class GameSceneTurrets : public GameSceneFixture {
protected:
    // A game whose first barracks and western turret are built, at `wave`.
    void LoadBuilt(int wave) {
        save.store().SetInt("PrivacyPolicy", 1);
        save.store().SetInt("NumberWave", wave);
        save.store().SetInt("BuildBarracks0", 1);
        save.store().SetInt("BuildTurretWest", 1);
        LoadGame(9);
        ASSERT_TRUE(scene);
        Frames(1);
        // Out of everyone's reach, so its own fire and its body stay out of the fights here.
        hero().transform().SetPosition({14, 0, -38});
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60)); }
    TurretController& turret(std::string_view path) {
        return *Object(path).GetComponent<TurretController>();
    }
    // A copy of the first unit `barracks` trains, standing at `at`.
    BotController& UnitOf(std::string_view barracks, glm::vec3 at) {
        const BarracksController& home = *Object(barracks).GetComponent<BarracksController>();
        for (int frame = 0; frame < 20 * 60 && !home.LastUnit(); ++frame)
            Frames(1);
        EXPECT_NE(home.LastUnit(), nullptr) << barracks << " trained no unit";
        GameObject& copy = scene->Instantiate(home.LastUnit()->gameObject(), at, math::Identity());
        return *copy.GetComponent<BotController>();
    }
    // Live shots of one projectile template, at the top of the scene.
    std::vector<ProjectileController*> Shots(std::string_view name) {
        std::vector<ProjectileController*> found;
        for (ProjectileController* shot : scene->FindObjectsOfType<ProjectileController>()) {
            const GameObject& object = shot->gameObject();
            if (object.name() == name && object.inScene() && object.activeInHierarchy() &&
                !object.transform().parent())
                found.push_back(shot);
        }
        return found;
    }
    // Frames until `unit` has lost health; the damage of the `shots` fired at it meanwhile, or
    // 0 when none was.
    int HitBy(const BotController& unit, std::string_view shots, float seconds) {
        const int before = unit.Health();
        int damage = 0;
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && unit.Health() == before;
             ++frame) {
            Frames(1);
            for (const ProjectileController* shot : Shots(shots)) {
                const glm::vec3 to = unit.transform().position() - shot->transform().position();
                if (glm::dot(shot->transform().forward(), math::Normalized(to)) > 0.9f)
                    damage = shot->Damage();
            }
        }
        return unit.Health() < before ? damage : 0;
    }
    std::string Text(std::string_view path) { return Object(path).GetComponent<UiText>()->text(); }
    void Press(std::string_view button) {
        Object(button).GetComponent<UiButton>()->onClick.Invoke();
    }
};

TEST_F(GameSceneTurrets, ABuiltTurretShootsAnEnemyUnitThatComesInRange) {
    LoadBuilt(1);
    const TurretController& west = turret(kWestTurret);
    ASSERT_TRUE(west.gameObject().activeInHierarchy());
    const glm::vec3 post = west.transform().position();
    BotController& enemy = UnitOf("EnemyBase/EnemyBuilding0", post + glm::vec3(0, 0, 5));
    const int health = enemy.Health();
    const int damage = HitBy(enemy, "TurretShellWest", 2.0f);
    ASSERT_GT(damage, 0) << "its own shells, aimed at the unit, hurt it";
    EXPECT_EQ((health - enemy.Health()) % damage, 0) << "whole shells, and nothing else";
}

TEST_F(GameSceneTurrets, ItsWindowOpensAtTheSecondVisitAndSellsALevelForCoins) {
    LoadBuilt(1);
    TurretController& west = turret(kWestTurret);
    const glm::vec3 post = west.transform().position();
    const auto visit = [&] {
        hero().transform().SetPosition(post + glm::vec3(1.2f, 0, -2.0f));
        Seconds(0.6f);
        return Object(kWestWindow).activeSelf();
    };
    const auto leave = [&] {
        hero().transform().SetPosition(post + glm::vec3(0, 0, -10));
        Seconds(0.6f);
    };
    EXPECT_FALSE(visit()) << "the first visit only marks the window as seen";
    leave();
    ASSERT_TRUE(visit());
    const std::string window(kWestWindow);
    EXPECT_EQ(Text(window + "/Level"), "Level 1");

    const int cost = west.CurrentCostLevel();
    const int reach = west.RadiusDetect();
    hero().SetCurrentMoney(cost + 5);
    Press(window + "/Upgrade");
    EXPECT_EQ(hero().CurrentMoney(), 5);
    EXPECT_EQ(west.CurrentLevel(), 2);
    EXPECT_GT(west.RadiusDetect(), reach);
    EXPECT_EQ(Text(window + "/Level"), "Level 2");
    EXPECT_TRUE(Object(std::string(kWestTurret) + "/Head/Stage2").activeSelf());
    EXPECT_FALSE(Object(std::string(kWestTurret) + "/Head/Stage1").activeSelf());
    EXPECT_EQ(save.store().GetInt("LevelTurretBuildingWest"), 2);

    leave();
    EXPECT_FALSE(Object(kWestWindow).activeSelf()) << "closed once the hero left";
}

TEST_F(GameSceneTurrets, TheEnemyTowerShootsThePlayersUnitsAndTheHero) {
    LoadBuilt(2);
    const TurretController& tower = turret(kEnemyTower);
    ASSERT_TRUE(tower.gameObject().activeInHierarchy()) << "the second wave's enemy building";
    const glm::vec3 post = tower.transform().position();
    BotController& soldier =
        UnitOf("PlayerBase/Barracks0/BarracksBuilding0", post + glm::vec3(0, 0, -6));
    EXPECT_GT(HitBy(soldier, "EnemyTurretShell", 3.0f), 0);

    soldier.DieInstantly();
    hero().transform().SetPosition(post + glm::vec3(-3, 0, -5));
    const int health = hero().HealthPoints();
    Seconds(2.0f);
    EXPECT_LT(hero().HealthPoints(), health) << "the hero is a target too";
}

}  // namespace
}  // namespace stackfort
