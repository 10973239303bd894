/*
 * Checks a player turret's aiming, firing, levelling, saved state and set-up rules in a small army
 * scene. TurretLayout describes the turret, its shell and its window as data, and the fixture
 * loads that and runs one frame before a test begins. Combat tests then place targets and read
 * shells or lost health, while levelling tests set the hero's money, press the button and, where
 * the money falls short, complete the recorded advert by hand. Tests of saved values and of a
 * refused layout build their own scene, because they must change the store or the layout before
 * loading.
 */
#include <gtest/gtest.h>

#include "base/TurretController.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using army_test::At;
using army_test::Obj;
using army_test::OnLayer;

// The settings a test may vary. The orientation feeds typeBuildings only; _typeBuildings stays
// "Player", so an "Enemy" orientation changes how the head turns and not whose turret it is.
struct TurretSetUp {
    const char* orientation = "Player";
    float spreadY = 0.0f;
    int maximumLevel = 3;
};

// A player turret at the origin with its head, muzzle, two look stages and its window, firing
// TurretTemplates/TurretShell (a turret projectile of damage 6).
ArmyTestLayout TurretLayout(const TurretSetUp& setUp) {
    ArmyTestLayout layout;
    Json shell = army_test::ProjectileTemplate("TurretShell", true,
                                               {{"_projectileCharacter", "Turret"}, {"damage", 6}});
    // Must stay the first extra object: the declaration test adds its second projectile to the
    // children of entry 0.
    layout.extraObjects.push_back(Obj("TurretTemplates", false, Json::array(), {shell}));
    auto text = [](const char* name) { return Obj(name, true, {{{"type", "UiText"}}}); };
    // The label starts off centre at x = -40, so the top-level test can see it move to 0 while y
    // keeps its 5.
    Json cost =
        Obj("Cost", true,
            {{{"type", "UiText"}}, {{"type", "RectTransform"}, {"anchoredPosition", {-40, 5}}}});
    layout.extraObjects.push_back(
        Obj("TurretWindow", false, {{{"type", "RectTransform"}}},
            {cost, text("Level"), Obj("Coin"), Obj("TextAD"), Obj("TextCoin"),
             Obj("Button", true, {{{"type", "UiImage"}}})}));
    // Two stages against three levels leave the top level without a look of its own. The high
    // rotation speed lets the head reach its aim within the single frame the orientation test
    // runs. projectilePrefab and bulletTurret must name the same projectile, or the scene refuses
    // to load.
    Json turret = {{"type", "TurretController"},
                   {"_typeBuildings", "Player"},
                   {"buildController", "PlayerSite"},
                   {"_playerController", "Hero"},
                   {"_offscreenMarker", "Marker"},
                   {"health", 100},
                   {"typeBuildings", setUp.orientation},
                   {"upPoint", "Turret/Head"},
                   {"speedRotation", 1000},
                   {"radiusDetect", 15},
                   {"spread", {0, setUp.spreadY, 0}},
                   {"cooldownToShot", 1.0},
                   {"projectilePrefab", "TurretTemplates/TurretShell"},
                   {"placeSpawn", "Turret/Head/Muzzle"},
                   {"layerMaskTarget", {"EnemyUnit"}},
                   {"stageLeveling", {"Turret/Stage1", "Turret/Stage2"}},
                   {"maximumLevelTurretPlayer", setUp.maximumLevel},
                   {"currentCostLevel", 100},
                   {"intervalCostLevel", 50},
                   {"intervalDamageUp", 2},
                   {"intervalHealthUp", 20},
                   {"intervalDistanceUp", 3},
                   {"bulletTurret", "TurretTemplates/TurretShell"},
                   {"levelingTurretBuildWindow", "TurretWindow"},
                   {"iconMoney", "TurretWindow/Coin"},
                   {"costLevelText", "TurretWindow/Cost"},
                   {"levelText", "TurretWindow/Level"},
                   {"button", "TurretWindow/Button"},
                   {"textAD", "TurretWindow/TextAD"},
                   {"textCoin", "TurretWindow/TextCoin"}};
    // The muzzle sits 2 up and 1 ahead of the head's pivot, so it moves as the head turns and the
    // aim at a unit on the ground slopes down.
    Json head = At(Obj("Head", true, Json::array(), {At(Obj("Muzzle"), {0, 0, 1})}), {0, 2, 0});
    // Must stay the last extra object, with the TurretController as its first component: the
    // declaration test reaches it through back() and component 0.
    layout.extraObjects.push_back(
        OnLayer(Obj("Turret", true,
                    {turret, {{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"center", {0, 1, 0}}}},
                    {head, Obj("Stage1"), Obj("Stage2")}),
                "PlayerBuilding"));
    return layout;
}

// Members are built in the order they are declared, and each needs the one before: the scene takes
// the save, and the turret reference is looked up in the scene. Reordering them would use a member
// before it exists.
class Turrets : public ::testing::Test {
protected:
    explicit Turrets(const TurretSetUp& setUp = {})
        : game(save.get(), TurretLayout(setUp)), turret(game.Get<TurretController>("Turret")) {
        // Lets the components start, so tests meet a turret that is ready to fire.
        game.Frames(1);
    }

    // Returns the shells in flight. The filter on scene and activity keeps out the template that
    // shots are copied from, so an empty result means nothing is flying.
    std::vector<ProjectileController*> Shells() {
        std::vector<ProjectileController*> shells;
        for (ProjectileController* shell : game.scene().FindObjectsOfType<ProjectileController>()) {
            if (shell->gameObject().inScene() && shell->gameObject().activeInHierarchy())
                shells.push_back(shell);
        }
        return shells;
    }

    // Unit vector from the muzzle to the unit's origin. Call it after the frames have run, because
    // the muzzle moves with the head.
    glm::vec3 MuzzleTo(const BotController& unit) {
        return glm::normalize(unit.transform().position() -
                              game.Object("Turret/Head/Muzzle").transform().position());
    }

    TempSave save;
    ArmyTestScene game;
    TurretController& turret;
};

TEST_F(Turrets, AimAndFireAtTheFirstTargetTheQueryListsEvenWhenAnotherIsNearer) {
    // Both targets are within the reach of 15, at 12 and 5 from the turret, and the farther one is
    // placed first.
    BotController& first = game.Place("Dummy", {0, 0, 12});
    game.Place("Dummy", {4, 0, 3});
    game.Frames(2);
    const std::vector<ProjectileController*> shells = Shells();
    ASSERT_EQ(shells.size(), 1u) << "one shot per cooldown";
    const glm::vec3 aim = MuzzleTo(first);
    // A dot product above 0.9999 allows less than one degree between the directions; the nearer
    // target lies about 53 degrees to the side.
    EXPECT_GT(glm::dot(turret.Target() * glm::vec3(0, 0, 1), aim), 0.9999f);
    EXPECT_GT(glm::dot(shells[0]->transform().forward(), aim), 0.9999f)
        << "with no spread the shot leaves exactly along the aim";
}

// Counted by the hits a sturdy target takes: each shell lands within half a second.
TEST_F(Turrets, FiresAgainOnlyAfterItsCooldown) {
    BotController& target = game.Place("Dummy", {0, 0, 10});
    // The first shot leaves at once and the second after about 1 s. At 0.9 s one hit of 6 has
    // landed; at 1.9 s the second has too, and the third is not yet due.
    game.Seconds(0.9f);
    EXPECT_EQ(target.Health(), 1000 - 6);
    game.Seconds(1.0f);
    EXPECT_EQ(target.Health(), 1000 - 12);
}

TEST_F(Turrets, WithNothingInReachItNeitherTurnsNorFires) {
    game.Place("Dummy", {0, 0, 40});
    game.Frames(10);
    EXPECT_TRUE(Shells().empty());
    // Still being ready shows that no cooldown began, so no shot was made, not even one whose
    // shell is already gone.
    EXPECT_TRUE(turret.IsCanShot());
}

class EnemyOrientedTurret : public Turrets {
protected:
    EnemyOrientedTurret() : Turrets({.orientation = "Enemy"}) {}
};

TEST_F(EnemyOrientedTurret, TurnsItsHeadHalfARoundButShootsAlongTheAim) {
    game.Place("Dummy", {10, 0, 0});
    game.Frames(1);
    const float aimYaw = math::EulerAngles(turret.Target()).y;
    const float headYaw = game.Object("Turret/Head").transform().localEulerAngles().y;
    // Adding 360 before the remainder keeps the result positive: yaws of 270 and 90 give 540,
    // which wraps to 180.
    EXPECT_NEAR(std::fmod(headYaw - aimYaw + 360.0f, 360.0f), 180.0f, 0.5f);
    ASSERT_EQ(Shells().size(), 1u);
    EXPECT_GT(glm::dot(Shells()[0]->transform().forward(), turret.Target() * glm::vec3(0, 0, 1)),
              0.9999f);
}

TEST_F(Turrets, APaidLevelWidensTheReachRaisesHealthAndDamageAndShowsTheNextStage) {
    // 130 pays the cost of 100 and leaves 30. One level then adds each interval once: cost 100 +
    // 50, reach 15 + 3, health 100 + 20.
    game.hero().SetCurrentMoney(130);
    turret.IncreaseLevelTurret();
    EXPECT_EQ(game.hero().CurrentMoney(), 30);
    EXPECT_EQ(turret.CurrentLevel(), 2);
    EXPECT_EQ(turret.CurrentCostLevel(), 150);
    EXPECT_EQ(turret.RadiusDetect(), 18);
    EXPECT_EQ(turret.Health(), 120);
    EXPECT_EQ(turret.HealthPoints(), 120);
    // The raise goes to the template, 6 + 2 = 8, so shells made from it later carry the new
    // damage.
    EXPECT_EQ(game.Get<ProjectileController>("TurretTemplates/TurretShell").Damage(), 8);
    EXPECT_FALSE(game.Shown("Turret/Stage1"));
    EXPECT_TRUE(game.Shown("Turret/Stage2"));
    EXPECT_EQ(game.Text("TurretWindow/Level"), "Level 2");
    game.Frames(1);
    const SaveStore& store = save.store();
    EXPECT_EQ(store.GetInt("LevelTurret"), 2);
    EXPECT_EQ(store.GetInt("CostLevelTurret"), 150);
    EXPECT_EQ(store.GetInt("CurrentDistanceTurret"), 18);
    EXPECT_EQ(store.GetInt("DamageBulletTurretShell"), 8);
    EXPECT_EQ(store.GetInt("HealthTurret"), 120);
}

TEST_F(Turrets, WithoutTheMoneyTheAdvertGrantsTheLevelAtTheOldCost) {
    game.hero().SetCurrentMoney(20);
    turret.IncreaseLevelTurret();
    ASSERT_EQ(game.ads.requests.size(), 1u);
    EXPECT_EQ(game.ads.requests[0].placement, "leveling_buildings");
    EXPECT_EQ(turret.CurrentLevel(), 1) << "nothing before the advert completes";
    // The scene only records advert requests; this plays the first one's outcome, and true means
    // watched to the end.
    game.ads.Complete(0, true);
    EXPECT_EQ(turret.CurrentLevel(), 2);
    EXPECT_EQ(turret.CurrentCostLevel(), 100);
    EXPECT_EQ(game.hero().CurrentMoney(), 20);
}

TEST_F(Turrets, AnAdvertNotWatchedToTheEndGrantsNothing) {
    turret.IncreaseLevelTurret();
    ASSERT_EQ(game.ads.requests.size(), 1u);
    game.ads.Complete(0, false);
    EXPECT_EQ(turret.CurrentLevel(), 1);
    EXPECT_EQ(turret.RadiusDetect(), 15);
}

TEST_F(Turrets, AtTheTopLevelTheWindowSaysMaxAndTheButtonDoesNothing) {
    game.hero().SetCurrentMoney(1000);
    turret.IncreaseLevelTurret();
    turret.IncreaseLevelTurret();
    ASSERT_EQ(turret.CurrentLevel(), 3);
    EXPECT_EQ(game.Text("TurretWindow/Cost"), "MAX");
    EXPECT_FALSE(game.Shown("TurretWindow/Coin"));
    EXPECT_FLOAT_EQ(game.Get<RectTransform>("TurretWindow/Cost").anchoredPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(game.Get<RectTransform>("TurretWindow/Cost").anchoredPosition.y, 5.0f);
    const int money = game.hero().CurrentMoney();
    // Pressed once with 750 coins and once with none, to try both the paying and the advert way at
    // the top level.
    turret.IncreaseLevelTurret();
    game.hero().SetCurrentMoney(0);
    turret.IncreaseLevelTurret();
    EXPECT_EQ(turret.CurrentLevel(), 3);
    EXPECT_TRUE(game.ads.requests.empty()) << "no advert is offered at the top";
    EXPECT_EQ(money, 1000 - 100 - 150);
    EXPECT_FALSE(game.Shown("Turret/Stage1"));
    EXPECT_FALSE(game.Shown("Turret/Stage2")) << "a level beyond the stages shows none";
}

TEST_F(Turrets, TheTopLevelGrantedByAnAdvertShowsMaxWithoutTheAdvertLabel) {
    // Pays exactly for level 2 and leaves nothing towards the 150 of level 3, so the second press
    // has to go through an advert.
    game.hero().SetCurrentMoney(100);
    turret.IncreaseLevelTurret();
    ASSERT_TRUE(game.Shown("TurretWindow/TextAD")) << "the next level is beyond the money";
    turret.IncreaseLevelTurret();
    ASSERT_EQ(game.ads.requests.size(), 1u);
    game.ads.Complete(0, true);
    ASSERT_EQ(turret.CurrentLevel(), 3);
    EXPECT_EQ(game.Text("TurretWindow/Cost"), "MAX");
    EXPECT_FALSE(game.Shown("TurretWindow/TextAD"));
    EXPECT_TRUE(game.Shown("TurretWindow/TextCoin"));
}

TEST_F(Turrets, ARebuiltTurretDestroyedDuringItsCooldownFiresAgain) {
    BotController& target = game.Place("Dummy", {0, 0, 10});
    game.Frames(2);
    ASSERT_FALSE(turret.IsCanShot());
    // Switched off while the cooldown is running. If the turret stayed unready after such an
    // interrupted wait, it would never fire again.
    turret.gameObject().SetActive(false);
    game.Seconds(2.0f);
    ASSERT_EQ(target.Health(), 1000 - 6);
    turret.gameObject().SetActive(true);
    // Half a second is shorter than the cooldown, so a hit by then means the turret fired on
    // return instead of waiting first.
    game.Seconds(0.5f);
    EXPECT_EQ(target.Health(), 1000 - 12);
}

TEST(TurretSaves, AStartedTurretTakesItsSavedLevelReachAndCost) {
    TempSave save;
    // Levelling up from the layout would give a cost of 150 and a reach of 18. The saved 175 and
    // 21 differ from that, so they can only come from the store.
    save.store().SetInt("LevelTurret", 2);
    save.store().SetInt("CostLevelTurret", 175);
    save.store().SetInt("CurrentDistanceTurret", 21);
    ArmyTestScene game(save.get(), TurretLayout({}));
    game.Frames(1);
    const TurretController& turret = game.Get<TurretController>("Turret");
    EXPECT_EQ(turret.CurrentLevel(), 2);
    EXPECT_EQ(turret.CurrentCostLevel(), 175);
    EXPECT_EQ(turret.RadiusDetect(), 21);
    EXPECT_TRUE(game.Shown("Turret/Stage2"));
}

TEST(TurretDeclaration, ALevelRaiseOnAnotherProjectileThanTheOneFiredIsRefused) {
    TempSave save;
    ArmyTestLayout layout = TurretLayout({});
    layout.extraObjects[0]["children"].push_back(
        army_test::ProjectileTemplate("OtherShell", true, {{"_projectileCharacter", "Turret"}}));
    // Fires one projectile but levels another. Raising the damage would then not reach the shells
    // that are fired, so loading has to fail with an error that names the rule.
    layout.extraObjects.back()["components"][0]["bulletTurret"] = "TurretTemplates/OtherShell";
    ArmyTestScene game(save.get(), ArmyTestFile(layout), false);
    EXPECT_FALSE(game.loaded());
    ASSERT_FALSE(game.errors().empty());
    EXPECT_NE(game.errors().front().find("must be the projectile of projectilePrefab"),
              std::string::npos)
        << game.errors().front();
}

}  // namespace
}  // namespace stackfort
