/*
 * Fires copies of projectile templates through a small army scene and checks where their damage
 * comes from, which contacts count as a hit and what a hit leaves behind. A test adjusts an
 * ArmyTestLayout, builds an ArmyTestScene from it over a TempSave, steps a frame, then lets Fire
 * make a copy and steps time until it has arrived or expired. Results are read back through health
 * getters, the save store and Active, which finds live objects by name. The save is declared ahead
 * of the scene that uses its store, and building a second scene over the same save stands for a
 * restart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/physics/Rigidbody.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using army_test::At;
using army_test::Obj;

// Counts copies in play: a template shares its name with its copies, so the tests rely on
// templates being inactive in the hierarchy and skipped here. An object already marked for
// destruction is left out even while the scene still lists it. The pointers are plain ones, so use
// them before stepping the scene further.
std::vector<GameObject*> Active(Scene& scene, std::string_view name) {
    std::vector<GameObject*> found;
    for (const auto& object : scene.objects()) {
        if (object->name() == name && object->activeInHierarchy() && !object->isDestroying())
            found.push_back(object.get());
    }
    return found;
}

// A copy of a projectile template at `from`, turned towards `to`, as a firer makes it.
GameObject& Fire(ArmyTestScene& game, const std::string& bullet, glm::vec3 from, glm::vec3 to) {
    // Only the direction from one point to the other matters, not the distance, and the two points
    // must differ or there is no direction to face. From {0, 1.3, -6} to {0, 1.3, 0} the
    // difference is (0, 0, 6), so the copy faces +z.
    return game.scene().Instantiate(game.Object("Templates/" + bullet), from,
                                    math::LookRotation(to - from));
}

std::string Label(GameObject& text) {
    return text.transform().Find("Label")->gameObject().GetComponent<UiText>()->text();
}

// ---- Damage ----

struct DamageCase {
    std::string name;
    std::string character;
    // An empty optional leaves the key out of the store, which is a different case from saving 0.
    std::optional<int> savedHero;
    std::optional<int> savedTurret;
    int dealt;
};

class ProjectileDamage : public ::testing::TestWithParam<DamageCase> {};

// The firing character picks the source: "Bots" uses the template's 5 whatever is saved, "Player"
// reads DamageBulletPlayer and falls back to 4, "Turret" reads a key ending in the template's name
// and falls back to the template's 5.
TEST_P(ProjectileDamage, ComesFromTheTemplateOrTheSaveDependingOnWhoFires) {
    const DamageCase& c = GetParam();
    TempSave save;
    // Written before the scene exists, so the values are there whether they are read at load, at
    // start-up or when the copy is made.
    if (c.savedHero) save.store().SetInt("DamageBulletPlayer", *c.savedHero);
    if (c.savedTurret) save.store().SetInt("DamageBulletPlayerBullet", *c.savedTurret);
    ArmyTestLayout layout;
    layout.playerBullet = {{"_projectileCharacter", c.character}};
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    BotController& dummy = game.Place("Dummy", {0, 0, 0});
    game.Frames(1);
    Fire(game, "PlayerBullet", {0, 1.3f, -6}, {0, 1.3f, 0});
    // Time enough for the 6 units to the dummy: the trail test shows a bullet covering more than
    // 10 in the same half second.
    game.Seconds(0.5f);
    EXPECT_EQ(dummy.Health(), 1000 - c.dealt);
}

// Some cases save a value that must not be used. The bots' case has 9 and 12 stored and still
// deals 5, and the first turret case has the hero's 9 stored and also deals 5, so a mix-up of the
// two keys would show.
INSTANTIATE_TEST_SUITE_P(Projectile, ProjectileDamage,
                         ::testing::Values(DamageCase{"UnitsKeepTheTemplates", "Bots", 9, 12, 5},
                                           DamageCase{"HeroWithNothingSaved", "Player", {}, {}, 4},
                                           DamageCase{"HeroSaved", "Player", 9, {}, 9},
                                           DamageCase{"TurretWithNothingSaved", "Turret", 9, {}, 5},
                                           DamageCase{"TurretSaved", "Turret", {}, 12, 12}),
                         [](const auto& info) { return info.param.name; });

// The first upgrade starts from the hero's 4, not from the template's 5: 4 + 3 = 7, then 7 + 3 =
// 10, and after the restart 10 + 3 = 13. Starting again from the fallback would give 7 there.
TEST(ProjectileUpgrade, TheHerosFirstUpgradeSavesFourPlusTheStepAndLaterOnesBuildOnTheSave) {
    TempSave save;
    ArmyTestLayout layout;
    layout.playerBullet = {{"_projectileCharacter", "Player"}};
    {
        // The inner scope destroys this scene before the next is built, so the save is the one
        // thing carried across the restart.
        ArmyTestScene game(save.get(), layout);
        game.Frames(1);
        auto& bullet = game.Get<ProjectileController>("Templates/PlayerBullet");
        bullet.IncreaseDamagePlayer(3);
        EXPECT_EQ(save.store().GetInt("DamageBulletPlayer"), 4 + 3);
        bullet.IncreaseDamagePlayer(3);
        EXPECT_EQ(save.store().GetInt("DamageBulletPlayer"), 10);
    }
    // A restart: the template is back at its scene damage, the save keeps the upgrades.
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    game.Get<ProjectileController>("Templates/PlayerBullet").IncreaseDamagePlayer(3);
    EXPECT_EQ(save.store().GetInt("DamageBulletPlayer"), 13);
    // The upgrade was called on the template, but a fired copy is what has to carry it; one frame
    // after being made it reports the saved 13.
    GameObject& fired = Fire(game, "PlayerBullet", {0, 5, 0}, {10, 5, 0});
    game.Frames(1);
    EXPECT_EQ(fired.GetComponent<ProjectileController>()->Damage(), 13);
}

TEST(ProjectileUpgrade, ATurretUpgradeSavesUnderTheTemplatesNameAndItsCopiesReadIt) {
    TempSave save;
    ArmyTestLayout layout;
    // Unlike the hero's, a turret's first upgrade builds on the template's own damage, so it is
    // spelled out here: 5 + 2 = 7 is saved, and after the restart 7 + 2 = 9.
    layout.playerBullet = {{"_projectileCharacter", "Turret"}, {"damage", 5}};
    {
        ArmyTestScene game(save.get(), layout);
        game.Frames(1);
        game.Get<ProjectileController>("Templates/PlayerBullet").IncreaseDamageTurret(2);
        EXPECT_EQ(save.store().GetInt("DamageBulletPlayerBullet"), 7);
    }
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    game.Get<ProjectileController>("Templates/PlayerBullet").IncreaseDamageTurret(2);
    EXPECT_EQ(save.store().GetInt("DamageBulletPlayerBullet"), 9);
    GameObject& fired = Fire(game, "PlayerBullet", {0, 5, 0}, {10, 5, 0});
    game.Frames(1);
    EXPECT_EQ(fired.GetComponent<ProjectileController>()->Damage(), 9);
}

// ---- Hits ----

struct HitCase {
    std::string name;
    std::string bullet;
    // Called once the scene is running, so it may place a unit or switch a building on before
    // handing it back.
    std::function<GameObject&(ArmyTestScene&)> target;
    // Reads health through the scene, because units, buildings and the hero keep it in different
    // components.
    std::function<int(ArmyTestScene&)> health;
    int before;
    bool text;
    bool explosion;
};

class ProjectileHit : public ::testing::TestWithParam<HitCase> {};

// The shot starts 6 behind the target on z and 1.3 above its origin. For a target at the origin it
// flies from (0, 1.3, -6) to (0, 1.3, 0).
TEST_P(ProjectileHit, AUnitGetsTextAndExplosionABuildingTheTextTheHeroTheExplosion) {
    const HitCase& c = GetParam();
    TempSave save;
    ArmyTestScene game(save.get());
    game.Frames(1);
    GameObject& target = c.target(game);
    game.Frames(2);
    const glm::vec3 aim = target.transform().position() + glm::vec3(0, 1.3f, 0);
    Fire(game, c.bullet, aim - glm::vec3(0, 0, 6), aim);
    // Long enough for the shot to arrive, yet short enough that the text and the explosion are
    // still in play to be counted.
    game.Seconds(0.4f);

    EXPECT_EQ(c.health(game), c.before - 5);
    EXPECT_TRUE(Active(game.scene(), c.bullet).empty()) << "the projectile is gone";
    const auto texts = Active(game.scene(), "DamageText");
    // Has to be fatal on a mismatch, since the first text is indexed next; the explosion count
    // below is checked the same way.
    ASSERT_EQ(texts.size(), c.text ? 1u : 0u);
    if (c.text) {
        EXPECT_EQ(Label(*texts[0]), "-5");
    }
    const auto booms = Active(game.scene(), "Boom");
    ASSERT_EQ(booms.size(), c.explosion ? 1u : 0u);
    if (c.explosion) {
        // The explosion belongs 2 above the target's origin, not where the shot struck. The shot
        // flies at 1.3, so an explosion on its path would be at least 0.7 off and fail the 0.05
        // tolerance.
        EXPECT_LT(glm::distance(booms[0]->transform().position(),
                                target.transform().position() + glm::vec3(0, 2, 0)),
                  0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Projectile, ProjectileHit,
    ::testing::Values(
        HitCase{"Unit", "PlayerBullet",
                [](ArmyTestScene& g) -> GameObject& {
                    return g.Place("Dummy", {0, 0, 0}).gameObject();
                },
                [](ArmyTestScene& g) { return g.Get<BotController>("Dummy").Health(); }, 1000, true,
                true},
        HitCase{"Building", "PlayerBullet",
                [](ArmyTestScene& g) -> GameObject& {
                    // The tower has to be active before a shot can meet it.
                    g.Object("EnemyTower").SetActive(true);
                    return g.Object("EnemyTower");
                },
                [](ArmyTestScene& g) {
                    return g.Get<CompleteBuildingController>("EnemyTower").HealthPoints();
                },
                500, true, false},
        HitCase{"Hero", "EnemyBullet",
                [](ArmyTestScene& g) -> GameObject& { return g.Object("Hero"); },
                [](ArmyTestScene& g) { return g.hero().HealthPoints(); }, 100, false, true}),
    [](const auto& info) { return info.param.name; });

// The path drops 3 for each 6 forward, so it meets the ground near z = -34, and being below -5 a
// second later shows that it was neither stopped nor deflected.
TEST(Projectile, TouchingSceneryItFliesOnAndVanishesSilentlyAtTheEndOfItsLifetime) {
    TempSave save;
    ArmyTestScene game(save.get());
    game.Frames(1);
    GameObject& bullet = Fire(game, "PlayerBullet", {0, 3, -40}, {0, 0, -34});
    // The reference from Fire is no good once the bullet is destroyed; the Ref turns false then
    // and can still be asked.
    Ref<GameObject> alive = bullet;
    game.Seconds(1.0f);
    ASSERT_TRUE(alive);
    EXPECT_LT(bullet.transform().position().y, -5.0f) << "straight on, through the ground";
    // The checks bracket the lifetime: still there at 1.0 + 0.9 = 1.9 seconds, gone by 2.1.
    game.Seconds(0.9f);
    EXPECT_TRUE(alive);
    game.Seconds(0.2f);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(Active(game.scene(), "Boom").empty());
    EXPECT_TRUE(Active(game.scene(), "DamageText").empty());
}

struct SweepCase {
    std::string name;
    bool continuous;
    bool hits;
};

class FastProjectile : public ::testing::TestWithParam<SweepCase> {};

// 15 a frame: no frame's position comes within reach of the dummy's body, only the sweep of
// the motion between steps meets it.
TEST_P(FastProjectile, DoesNotPassThroughAUnitBetweenSteps) {
    TempSave save;
    ArmyTestLayout layout;
    // At 60 frames a second, 900 makes 15 a frame. From z = -21.3 the bullet stands at -6.3, 8.7
    // and 23.7, so its nearest stop is 1.3 short of the dummy at 10.
    layout.playerBullet = {{"speedProjectile", 900}, {"liveTimeProjectile", 0.5}};
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    // Switched on the loaded template, from which the copy takes it. The file can't carry the
    // unswept setting, because a projectile without continuous detection is a load error, as
    // ProjectileData checks.
    game.Get<Rigidbody>("Templates/PlayerBullet").SetContinuousDetection(GetParam().continuous);
    BotController& dummy = game.Place("Dummy", {0, 0, 10});
    game.Frames(2);
    Fire(game, "PlayerBullet", {dummy.transform().position().x, 1.3f, -21.3f},
         {dummy.transform().position().x, 1.3f, 10});
    game.Seconds(0.6f);
    EXPECT_EQ(dummy.Health(), GetParam().hits ? 995 : 1000);
}

// The unswept case proves the geometry: if it hit too, the swept case would say nothing about the
// sweep.
INSTANTIATE_TEST_SUITE_P(Projectile, FastProjectile,
                         ::testing::Values(SweepCase{"Swept", true, true},
                                           SweepCase{"NotSweptForComparison", false, false}),
                         [](const auto& info) { return info.param.name; });

// A building's sensor zone (a mine's pile, a window's zone) is not its body.
TEST(Projectile, PassingThroughABuildingsZoneWithoutTouchingItsBodyDealsNothing) {
    TempSave save;
    ArmyTestLayout layout;
    // Around x = -30 the zone spans -36 to -24 and the solid body -31 to -29. The shot at x = -34
    // therefore crosses the zone alone, and the one at x = -30, height 1, goes through both.
    layout.extraObjects.push_back(army_test::OnLayer(
        army_test::At(
            army_test::Obj("Depot", true,
                           {{{"type", "CompleteBuildingController"},
                             {"_typeBuildings", "Enemy"},
                             {"health", 100}},
                            {{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"center", {0, 1, 0}}},
                            {{"type", "BoxCollider"},
                             {"size", {12, 8, 12}},
                             {"center", {0, 4, 0}},
                             {"isTrigger", true}}}),
            {-30, 0, 0}),
        "EnemyBuilding"));
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    // Through the zone, 4 beside the body.
    Fire(game, "PlayerBullet", {-34, 3, -10}, {-34, 3, 10});
    game.Seconds(1.0f);
    EXPECT_EQ(game.Get<CompleteBuildingController>("Depot").HealthPoints(), 100);
    // A control shot: without it, full health after the first could just mean that this building
    // can't be hurt by the bullet.
    Fire(game, "PlayerBullet", {-30, 1, -10}, {-30, 1, 10});
    game.Seconds(1.0f);
    EXPECT_LT(game.Get<CompleteBuildingController>("Depot").HealthPoints(), 100)
        << "the body is hit";
}

TEST(Projectile, TwoUnitsTouchedInOneStepTakeOneHit) {
    TempSave save;
    ArmyTestScene game(save.get());
    game.Frames(1);
    BotController& first = game.Place("Dummy", {5, 0, 5});
    BotController& second = game.Place("Dummy", {5, 0, 5.2f});
    // Held where they are: their agents would step them apart.
    first.Agent()->SetEnabled(false);
    second.Agent()->SetEnabled(false);
    // Starts at the first unit's own position, with the second 0.2 further on, so both bodies are
    // in reach in the same step.
    Fire(game, "PlayerBullet", {5, 1.3f, 5}, {5, 1.3f, 10});
    game.Seconds(0.5f);
    // The sum leaves open which of the two is hit: one hit gives 1995, while a hit on both would
    // give 1990.
    EXPECT_EQ(first.Health() + second.Health(), 2000 - 5);
    EXPECT_EQ(Active(game.scene(), "Boom").size(), 1u);
}

TEST(Projectile, ItsTrailIsLeftBehindWhereItStarts) {
    TempSave save;
    ArmyTestLayout layout;
    // Local -z is behind the bullet. Fired towards +x from (0, 5, -40), the trail's offset of 0.5
    // turns into world -x, hence the expected (-0.5, 5, -40).
    layout.playerBulletChildren = {At(Obj("Trail"), {0, 0, -0.5f})};
    layout.playerBullet = {{"bulletEffectTank", "Templates/PlayerBullet/Trail"}};
    ArmyTestScene game(save.get(), layout);
    game.Frames(1);
    Ref<GameObject> bullet = Fire(game, "PlayerBullet", {0, 5, -40}, {10, 5, -40});
    game.Seconds(0.5f);
    const auto trails = Active(game.scene(), "Trail");
    ASSERT_EQ(trails.size(), 1u);
    // Without a parent the trail neither moves with the bullet nor goes when it is destroyed.
    EXPECT_EQ(trails[0]->transform().parent(), nullptr);
    EXPECT_LT(glm::distance(trails[0]->transform().position(), glm::vec3(-0.5f, 5, -40)), 1e-3f);
    ASSERT_TRUE(bullet);
    EXPECT_GT(bullet->transform().position().x, 10.0f);
    game.Seconds(2.0f);
    EXPECT_FALSE(bullet);
    EXPECT_EQ(Active(game.scene(), "Trail").size(), 1u) << "the trail outlives it";
}

struct BadProjectile {
    std::string name;
    // Goes into the projectile component through the layout; faults elsewhere in the template need
    // `change`, which edits the finished JSON and may be empty.
    Json overrides;
    std::function<void(Json&)> change;
    std::string expected;
};

class ProjectileData : public ::testing::TestWithParam<BadProjectile> {};

TEST_P(ProjectileData, AProjectileThatCannotReportItsHitsIsALoadError) {
    TempSave save;
    ArmyTestLayout layout;
    layout.playerBullet = GetParam().overrides;
    Json file = ArmyTestFile(layout);
    // Finds the bullet by name under Templates, so the edit reaches the template itself and no
    // other object in the file.
    for (Json& object : file["objects"]) {
        if (object["name"] != "Templates") continue;
        for (Json& child : object["children"]) {
            if (child["name"] == "PlayerBullet" && GetParam().change) GetParam().change(child);
        }
    }
    ArmyTestScene game(save.get(), file, false);
    EXPECT_FALSE(game.loaded());
    // One fault must give exactly one error, and the check is fatal because that error is indexed
    // next.
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_NE(game.errors()[0].find(GetParam().expected), std::string::npos) << game.errors()[0];
}

// The edits count on the Rigidbody being the template's second component, index 1, so changing the
// component order there breaks the first two cases. Templates/Boom serves twice as a wrong
// reference: it lies outside the bullet, and it is no text.
INSTANTIATE_TEST_SUITE_P(
    Projectile, ProjectileData,
    ::testing::Values(
        BadProjectile{"NotSwept", Json::object(),
                      [](Json& bullet) { bullet["components"][1]["continuousDetection"] = false; },
                      "continuousDetection"},
        BadProjectile{"NoBody", Json::object(), [](Json& bullet) { bullet["components"].erase(1); },
                      "Rigidbody"},
        BadProjectile{
            "TrailOutside", {{"bulletEffectTank", "Templates/Boom"}}, {}, "bulletEffectTank"},
        BadProjectile{
            "TextThatIsNotOne", {{"damageTextPrefab", "Templates/Boom"}}, {}, "TextController"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stackfort
