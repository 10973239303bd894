/*
 * Tests the hero's automatic gun by placing dummy enemies around it and letting frames or seconds
 * pass. The gun combines a sight radius, which picks the target to face and mark with the ring,
 * and a trigger zone, which sets off the shots. Results are read from the hero's facing, the ring,
 * the bullets in flight and the health the dummies lose. The legs are an object of their own, so a
 * test can declare the hero walking without moving the gun.
 */
#include <gtest/gtest.h>

#include "hero/MovementPlayer.h"
#include "hero/ShotController.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using army_test::At;
using army_test::Obj;
using army_test::OnLayer;

constexpr glm::vec3 kGun{60, 0, -60};  // where the battlefield's hero stands

// radiusDetect is the controller's sight and triggerRadius the size of its trigger sphere. By
// default the sight reaches further, so an enemy that sets off a shot can also be aimed at.
struct GunSetUp {
    float radiusDetect = 12.0f;
    float triggerRadius = 8.0f;
};

// The hero's gun beside the battlefield's hero: a trigger zone carrying the auto-fire, legs that
// walk when told, a ring and the hero's projectile (character Player, template damage 1).
ArmyTestLayout GunLayout(const GunSetUp& setUp) {
    ArmyTestLayout layout;
    layout.extraObjects.push_back(
        Obj("GunTemplates", false, Json::array(),
            {army_test::ProjectileTemplate("HeroBullet", true,
                                           {{"_projectileCharacter", "Player"}, {"damage", 1}})}));
    layout.extraObjects.push_back(Obj("Legs", true, {{{"type", "MovementPlayer"}}}));
    layout.extraObjects.push_back(Obj("Ring", false));
    // The high turning speed lets the hero finish a turn within the short waits of these tests,
    // and the 0.5 s cooldown is the figure their shot counts are based on.
    Json shot = {{"type", "ShotController"},
                 {"speedRotation", 1000},
                 {"radiusDetect", setUp.radiusDetect},
                 {"cooldownShot", 0.5},
                 {"hitCollidersPosition", "Gun"},
                 {"layerMaskEnemy", {"EnemyUnit"}},
                 {"placeSpawnProjectile", "Gun/Muzzle"},
                 {"projectilePrefab", "GunTemplates/HeroBullet"},
                 {"regionTarget", "Ring"},
                 {"_movementPlayer", "Legs"},
                 {"_playerController", "Hero"}};
    layout.extraObjects.push_back(OnLayer(
        At(Obj("Gun", true,
               {shot,
                {{"type", "SphereCollider"}, {"radius", setUp.triggerRadius}, {"isTrigger", true}}},
               {At(Obj("Muzzle"), {0, 1.5f, 0})}),
           kGun),
        "Hero"));
    return layout;
}

class AutoFire : public ::testing::Test {
protected:
    explicit AutoFire(const GunSetUp& setUp = {})
        : game(save.get(), GunLayout(setUp)), gun(game.Get<ShotController>("Gun")) {
        game.Frames(1);
    }

    glm::vec3 HeroFacing() { return game.hero().transform().forward(); }
    // The height difference is dropped so that the direction compares with a level facing. The
    // unit must not stand exactly on the hero, as a zero vector has no direction to normalise.
    glm::vec3 Toward(const BotController& unit) {
        glm::vec3 to = unit.transform().position() - game.hero().transform().position();
        to.y = 0.0f;
        return glm::normalize(to);
    }
    // Skips bullets that are out of the scene or already being destroyed, so a bullet that has
    // finished its flight is not counted.
    int BulletsInFlight() {
        int count = 0;
        for (ProjectileController* bullet : game.scene().FindObjectsOfType<ProjectileController>())
            count += bullet->gameObject().inScene() && !bullet->gameObject().isDestroying();
        return count;
    }
    void Walk(glm::vec2 stick) { game.Get<MovementPlayer>("Legs").GetMovementVector(stick); }

    // The order matters: game is built from save, and gun is a reference looked up inside game.
    TempSave save;
    ArmyTestScene game;
    ShotController& gun;
};

TEST_F(AutoFire, TheStandingHeroTurnsToTheNearestEnemyMarksItAndShootsAtTheSavedDamage) {
    // The farther enemy is placed first, so picking the first in the list would fail the facing
    // check.
    BotController& far = game.Place("Dummy", kGun + glm::vec3(0, 0, 7));
    BotController& near = game.Place("Dummy", kGun + glm::vec3(5, 0, 0));
    // Shorter than the cooldown, so exactly one shot falls in this time. The two dummies start
    // with 1000 health each, and the sum shows the damage whichever one is hit.
    game.Seconds(0.3f);
    EXPECT_TRUE(gun.IsHaveEnemy());
    EXPECT_GT(glm::dot(HeroFacing(), Toward(near)), 0.999f) << "nearest, not first listed";
    ASSERT_TRUE(game.Shown("Ring"));
    EXPECT_EQ(game.Object("Ring").transform().position(), near.transform().position());
    EXPECT_EQ(far.Health() + near.Health(), 2000 - ProjectileController::kPlayerDefaultDamage)
        << "one shot so far, dealing the hero's default damage, not the template's";
}

TEST_F(AutoFire, NeverFiresFasterThanItsCooldown) {
    BotController& target = game.Place("Dummy", kGun + glm::vec3(0, 0, 4));
    // A fourth shot would come at 1.5 s, so 1.2 s leaves the third about 0.2 s to cover the 4
    // units.
    game.Seconds(1.2f);
    // Shots at 0, 0.5 and 1.0 s; the last lands within a few frames.
    EXPECT_EQ(target.Health(), 1000 - 3 * ProjectileController::kPlayerDefaultDamage);
}

TEST_F(AutoFire, AWalkingHeroShootsAlongItsFacingAndHidesTheRing) {
    BotController& target = game.Place("Dummy", kGun + glm::vec3(5, 0, 0));
    game.Seconds(0.3f);
    ASSERT_TRUE(game.Shown("Ring"));
    // Turned by hand to +Z while the target stands at +X, so any aiming during the walk would
    // show. A dot product above 0.999 allows less than 3 degrees of error.
    game.hero().transform().SetRotation(math::Identity());
    Walk({0.0f, 1.0f});
    game.Seconds(0.6f);
    EXPECT_FALSE(game.Shown("Ring"));
    EXPECT_GT(glm::dot(HeroFacing(), glm::vec3(0, 0, 1)), 0.999f) << "no turn while walking";
    EXPECT_TRUE(gun.IsHaveEnemy());
    Walk({0.0f, 0.0f});
    game.Seconds(0.2f);
    EXPECT_GT(glm::dot(HeroFacing(), Toward(target)), 0.999f) << "turns once it stops";
}

// A cooldown blocks the shot, not the detection: the flag has to stay set while IsCanShot is
// false. The time passed stays below 0.5 s.
TEST_F(AutoFire, ShotsDuringTheCooldownKeepTheEnemyFlagWithoutFiring) {
    game.Place("Dummy", kGun + glm::vec3(0, 0, 4));
    game.Frames(3);
    ASSERT_FALSE(gun.IsCanShot());
    EXPECT_TRUE(gun.IsHaveEnemy());
    game.Seconds(0.3f);
    EXPECT_FALSE(gun.IsCanShot());
    EXPECT_TRUE(gun.IsHaveEnemy());
}

// Turns the usual sizes round: sight 2 inside a zone of 8, so an enemy 6 away sets off the gun
// without being seen.
class AutoFireShortSight : public AutoFire {
protected:
    AutoFireShortSight() : AutoFire({.radiusDetect = 2.0f, .triggerRadius = 8.0f}) {}
};

TEST_F(AutoFireShortSight, AnEnemyInTheZoneButOutOfSightIsShotWithoutATurn) {
    game.hero().transform().SetRotation(math::Identity());
    game.Place("Dummy", kGun + glm::vec3(6, 0, 0));
    game.Frames(2);
    EXPECT_FALSE(gun.IsHaveEnemy()) << "the frame's empty sight clears what the zone set";
    EXPECT_EQ(BulletsInFlight(), 1) << "fired along the facing, past the target";
    EXPECT_GT(glm::dot(HeroFacing(), glm::vec3(0, 0, 1)), 0.999f);
    EXPECT_FALSE(game.Shown("Ring"));
}

// Both stand 5 units away, so a later enemy may replace the chosen one only when it is strictly
// nearer.
TEST_F(AutoFire, OfTwoEnemiesAtTheSameDistanceTheEarlierListedIsTheTarget) {
    BotController& first = game.Place("Dummy", kGun + glm::vec3(5, 0, 0));
    game.Place("Dummy", kGun + glm::vec3(-5, 0, 0));
    game.Frames(2);
    ASSERT_NE(gun.NearestCollider(), nullptr);
    EXPECT_EQ(&gun.NearestCollider()->gameObject(), &first.gameObject());
}

}  // namespace
}  // namespace stackfort
