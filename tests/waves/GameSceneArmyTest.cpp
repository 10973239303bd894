// The game scene's armies: every barracks of either side trains its own kind onto its own
// standing points, shots hurt only the other side, and the first barracks, once built and
// filled, wins the first wave.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "army/BarracksController.h"
#include "army/BotController.h"
#include "army/PointsUnitsController.h"
#include "army/ProjectileController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameSceneFixture.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

class GameSceneArmy : public GameSceneFixture {
protected:
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60)); }
    WaveController& waves() { return *scene->FindObjectOfType<WaveController>(); }
    BarracksController& barracks(std::string_view path) {
        return *Object(path).GetComponent<BarracksController>();
    }
    int HealthOf(std::string_view path) {
        return Object(path).GetComponent<CompleteBuildingController>()->HealthPoints();
    }
    static std::string PlayerBarracks(int i) {
        return "PlayerBase/Barracks" + std::to_string(i) + "/BarracksBuilding" + std::to_string(i);
    }
    // A unit counts as standing when it is registered on one of its barracks' own points.
    static bool StandsOnItsPoint(const BotController& unit, const BarracksController& home) {
        const auto& points = home.Points()->AllPoints();
        const bool own = std::any_of(points.begin(), points.end(), [&](const Ref<Transform>& p) {
            return p.get() == unit.PointBase();
        });
        return own && unit.IsStayOnPoint() &&
               math::Distance(unit.transform().position() * glm::vec3(1, 0, 1),
                              unit.PointBase()->position() * glm::vec3(1, 0, 1)) < 1.0f;
    }
};

TEST_F(GameSceneArmy, EveryBarracksTrainsItsKindOntoItsOwnPoints) {
    // Wave 9 of a game whose barracks are all built: both sides' barracks are up.
    save.store().SetInt("NumberWave", 9);
    save.store().SetInt("IsActiveWave", 1);
    for (int i = 0; i < 9; ++i)
        save.store().SetInt("BuildBarracks" + std::to_string(i), 1);
    LoadGame(3);
    ASSERT_TRUE(scene);
    Seconds(25.0f);  // the longest training and the walk to the ranks, inside the countdown
    ASSERT_FALSE(waves().IsStartWave());

    std::vector<std::string> all;
    for (int i = 0; i < 9; ++i)
        all.push_back(PlayerBarracks(i));
    for (int i : {0, 2, 4, 6, 8})
        all.push_back("EnemyBase/EnemyBuilding" + std::to_string(i));
    for (const std::string& path : all) {
        SCOPED_TRACE(path);
        BarracksController& home = barracks(path);
        ASSERT_TRUE(home.gameObject().activeInHierarchy());
        ASSERT_NE(home.LastUnit(), nullptr) << "it has trained";
        const bool player = path.starts_with("Player");
        const auto& side = player ? waves().AllPlayerUnits() : waves().AllEnemyUnits();
        int standing = 0;
        for (const Ref<BotController>& unit : side) {
            if (!unit || !StandsOnItsPoint(*unit, home)) continue;
            ++standing;
            EXPECT_EQ(unit->Kind(), home.Kind());
            EXPECT_EQ(unit->Side(), player ? TypeBot::Player : TypeBot::Enemy);
        }
        EXPECT_GE(standing, 1) << "its first units stand in its ranks";
    }
    const auto& active = waves().ActiveUnits();
    EXPECT_GE(active.size(), all.size()) << "standing units are ready to march";
}

}  // namespace
}  // namespace stackfort

namespace stackfort {
namespace {

TEST_F(GameSceneArmy, TheFirstBarracksBuiltAndFilledWinsTheFirstWave) {
    save.store().SetInt("BuildBarracks0", 1);
    LoadGame(7);
    ASSERT_TRUE(scene);
    Frames(1);
    for (int second = 0; second < 240 && waves().NumberWave() == 1; ++second)
        Seconds(1.0f);
    EXPECT_EQ(waves().NumberWave(), 2) << "the enemy's keep fell within four minutes";
    EXPECT_GT(hero().HealthPoints(), 0);
    EXPECT_EQ(HealthOf("PlayerBase/MainBuilding"), 500) << "no enemy got through";
}

TEST_F(GameSceneArmy, TheBarracksWindowSellsUnitsForCoinsAndForAnAdvert) {
    ServiceRegistry services;
    FakeAds ads;
    services.Provide<AdService>(ads);
    save.store().SetInt("BuildBarracks0", 1);
    LoadGame(5, &services);
    ASSERT_TRUE(scene);
    Frames(1);
    const std::string window = "Canvas/BarracksWindows/Barracks0";
    const auto text = [&](const std::string& path) {
        return Object(window + path).GetComponent<UiText>()->text();
    };
    const auto press = [&](const std::string& path) {
        Object(window + path).GetComponent<UiButton>()->onClick.Invoke();
    };
    BarracksController& home = barracks(PlayerBarracks(0));
    home.ChangeBarracksWindow(true);  // the hero's first visit, while the new-building window shows
    home.ChangeBarracksWindow(false);
    home.ChangeBarracksWindow(true);
    ASSERT_TRUE(Object(window).activeSelf());
    const int capacity = home.RegularCapacity();
    EXPECT_EQ(text("/Capacity"), "Total Number: " + std::to_string(capacity));

    hero().SetCurrentMoney(home.CurrentCost());
    const int cost = home.CurrentCost();
    press("/Buy");
    EXPECT_EQ(hero().CurrentMoney(), 0);
    EXPECT_EQ(home.RegularCapacity(), capacity + 1);
    EXPECT_EQ(text("/Capacity"), "Total Number: " + std::to_string(capacity + 1));
    EXPECT_EQ(text("/Buy/Cost"), std::to_string(home.CurrentCost()));
    EXPECT_GT(home.CurrentCost(), cost);

    press("/Advert");
    ASSERT_EQ(ads.requests.size(), 1u);
    ads.Complete(0, true);
    EXPECT_EQ(home.AdvertCapacity(), 1);
    EXPECT_EQ(text("/Capacity"), "Total Number: " + std::to_string(capacity + 2));

    Seconds(25.0f);  // within the first countdown
    EXPECT_EQ(home.CurrentCountAllUnit(), capacity + 2) << "the barracks trained up to both";
    EXPECT_EQ(home.CurrentCountADUnit(), 1);
    press("/Close");
    EXPECT_FALSE(Object(window).activeSelf());
}

// The hero walks up to the barracks and away again: its zone opens and closes the window. The
// first visit only marks the window as seen (the new-building window is up then).
TEST_F(GameSceneArmy, WalkingUpToTheBarracksOpensItsWindowAndWalkingAwayClosesIt) {
    save.store().SetInt("BuildBarracks0", 1);
    save.store().SetInt("PrivacyPolicy", 1);
    LoadGame(5);
    ASSERT_TRUE(scene);
    Frames(1);
    const std::string window = "Canvas/BarracksWindows/Barracks0";
    const glm::vec3 door = Object(PlayerBarracks(0)).transform().position();
    const glm::vec3 away = door + glm::vec3(0, 0, -12);
    const auto visit = [&] {
        hero().transform().SetPosition(door + glm::vec3(0, 0, -2.5f));
        Seconds(0.6f);
        const bool opened = Object(window).activeSelf();
        hero().transform().SetPosition(away);
        Seconds(0.6f);
        return opened;
    };
    hero().transform().SetPosition(away);
    Seconds(0.5f);
    EXPECT_FALSE(visit()) << "the first visit opens nothing";
    EXPECT_TRUE(visit());
    EXPECT_FALSE(Object(window).activeSelf()) << "closed once the hero left";
}

// The hero left standing by the enemy's ranks shoots whoever comes into reach: no player army
// is out, so every wound is the hero's.
TEST_F(GameSceneArmy, TheStandingHeroShootsEnemyUnitsInReach) {
    save.store().SetInt("NumberWave", 2);
    save.store().SetInt("PrivacyPolicy", 1);
    save.store().SetInt("Health", 100000);  // it is the shooting that is watched, not the hero
    LoadGame(3);
    ASSERT_TRUE(scene);
    Seconds(20.0f);  // the enemy barracks have trained
    std::vector<std::pair<Ref<BotController>, int>> enemies;
    for (const Ref<BotController>& unit : waves().AllEnemyUnits())
        enemies.emplace_back(unit, unit->Health());
    ASSERT_FALSE(enemies.empty());
    hero().transform().SetPosition(enemies.front().first->transform().position() +
                                   glm::vec3(-6, 0, 0));
    int shotsSeen = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        Frames(1);
        for (const ProjectileController* shot : scene->FindObjectsOfType<ProjectileController>())
            shotsSeen += shot->Character() == ProjectileCharacter::Player &&
                         shot->gameObject().inScene() && shot->gameObject().activeInHierarchy();
    }
    EXPECT_GT(shotsSeen, 0) << "the hero's shots were in flight";
    int wounded = 0;
    for (const auto& [unit, health] : enemies)
        wounded += !unit || unit->IsDie() || unit->Health() < health;
    EXPECT_GT(wounded, 0);
}

// Copies of shots the armies fire, aimed by hand: whom they hurt is the layers' business.
class GameSceneShots : public GameSceneArmy {
protected:
    void SetUp() override {
        save.store().SetInt("NumberWave", 3);
        save.store().SetInt("IsActiveWave", 1);
        for (int i = 0; i < 3; ++i)
            save.store().SetInt("BuildBarracks" + std::to_string(i), 1);
        LoadGame(11);
        ASSERT_TRUE(scene);
        // Shots live a fraction of a second: both are taken from one frame.
        for (int frame = 0; frame < 120 * 60 && !(playerShot && enemyShot); ++frame) {
            Frames(1);
            playerShot = enemyShot = nullptr;
            for (const auto& object : scene->objects()) {
                if (object->transform().parent() || !object->activeInHierarchy()) continue;
                if (object->name() == "PlayerSoldierBullet") playerShot = object.get();
                if (object->name() == "EnemySoldierBullet") enemyShot = object.get();
            }
        }
        ASSERT_TRUE(playerShot && enemyShot) << "both sides' riflemen have fired";
        // Kept asleep: the shots themselves vanish at the end of their flight.
        playerShot = &Keep(*playerShot);
        enemyShot = &Keep(*enemyShot);
    }
    GameObject& Keep(const GameObject& shot) {
        GameObject& kept = scene->Instantiate(shot);
        kept.SetActive(false);
        return kept;
    }
    // A copy of `shot` a few metres from `target`, flying at its middle.
    void FireAt(const GameObject& shot, std::string_view target, float height) {
        const glm::vec3 at = Object(target).transform().position() + glm::vec3(0, height, 0);
        const glm::vec3 from = at + glm::vec3(4.0f, 0, -3.0f);
        scene->Instantiate(shot, from, math::LookRotation(at - from)).SetActive(true);
        Seconds(0.5f);
    }
    int HeroHealth() { return hero().HealthPoints(); }

    GameObject* playerShot = nullptr;
    GameObject* enemyShot = nullptr;
};

TEST_F(GameSceneShots, HurtOnlyTheOtherSide) {
    const int damage = playerShot->GetComponent<ProjectileController>()->Damage();
    ASSERT_GT(damage, 0);

    int before = HealthOf("EnemyBase/EnemyMainBuilding");
    FireAt(*playerShot, "EnemyBase/EnemyMainBuilding", 1.5f);
    EXPECT_EQ(HealthOf("EnemyBase/EnemyMainBuilding"), before - damage);
    before = HealthOf("PlayerBase/MainBuilding");
    FireAt(*playerShot, "PlayerBase/MainBuilding", 1.5f);
    EXPECT_EQ(HealthOf("PlayerBase/MainBuilding"), before) << "no friendly fire";
    before = HeroHealth();
    FireAt(*playerShot, "Hero", 1.0f);
    EXPECT_EQ(HeroHealth(), before) << "the hero's own side";

    before = HeroHealth();
    FireAt(*enemyShot, "Hero", 1.0f);
    EXPECT_LT(HeroHealth(), before) << "the enemy's shots hurt the hero";
    before = HealthOf("PlayerBase/MainBuilding");
    FireAt(*enemyShot, "PlayerBase/MainBuilding", 1.5f);
    EXPECT_LT(HealthOf("PlayerBase/MainBuilding"), before);
    before = HealthOf("EnemyBase/EnemyMainBuilding");
    FireAt(*enemyShot, "EnemyBase/EnemyMainBuilding", 1.5f);
    EXPECT_EQ(HealthOf("EnemyBase/EnemyMainBuilding"), before);
}

}  // namespace
}  // namespace stackfort
