/*
 * Puts single units into a small army scene and checks how they walk to a point, choose and hit
 * targets, take damage, die, hover, defend, teleport home and play their sound. The fixtures built
 * on Units hold a temporary save and a scene made from it; a test adds objects with Spawn or
 * Place, advances the game by frames, by seconds or until a condition holds, then reads the unit's
 * state and the wave lists. The last suite builds its own scene, because there the load itself has
 * to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/audio/AudioSource.h"
#include "platform/physics/CapsuleCollider.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

using army_test::UnitLook;

ArmyTestLayout WithUnits(std::vector<UnitLook> extra) {
    ArmyTestLayout layout;
    layout.units.insert(layout.units.end(), extra.begin(), extra.end());
    return layout;
}

class Units : public ::testing::Test {
protected:
    // A derived fixture passes its layout in here, so its special units are part of the scene from
    // the start. One frame then runs before the test body begins.
    explicit Units(const ArmyTestLayout& layout = {}) : game(save.get(), layout) { game.Frames(1); }

    // A player soldier sent to PlayerPoints/P1 (-2, 0, -20), standing there.
    BotController& Posted(const std::string& name = "Soldier",
                          TypeBarracks kind = TypeBarracks::Soldier) {
        BotController& unit =
            game.Spawn(name, {-2, 0, -26}, "PlayerPoints/P1", "EnemyMainPoint", kind);
        // A fatal ASSERT cannot be used here because it returns without a value and this method
        // returns a reference. If the unit is late, the test is marked failed but carries on.
        EXPECT_TRUE(game.StepUntil([&] { return unit.IsStayOnPoint(); }, 10.0f));
        return unit;
    }

    int Count(std::string_view name) {
        int count = 0;
        for (const auto& object : game.scene().objects())
            count +=
                object->name() == name && object->activeInHierarchy() && !object->isDestroying();
        return count;
    }

    // Must stay declared before game: members are built in this order and destroyed in reverse, so
    // the save exists for as long as the scene that was given it.
    TempSave save;
    ArmyTestScene game;
};

TEST_F(Units, ASentUnitWalksToItsPointRegistersAndStandsFacingItsAttackPoint) {
    BotController& unit = Posted();
    EXPECT_LT(glm::distance(Ground(unit), glm::vec2(-2, -20)), 1.0f);
    // Comparing with a one-element list also catches a unit that registers twice.
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllPlayerUnits()), std::vector{&unit});
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().ActiveUnits()), std::vector{&unit});
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().ActivePlayerUnits()), std::vector{&unit});
    // Arrival can be reported while the unit is still turning, so it gets two seconds to settle
    // before pose and facing are read.
    game.Seconds(2.0f);
    EXPECT_EQ(AnimationState(unit), static_cast<int>(StateAnim::Idle));
    EXPECT_LT(unit.AngleToTarget(), 1.0f);
    EXPECT_GT(unit.transform().forward().z, 0.99f) << "it faces the enemy base";
}

TEST_F(Units, AnEnemyUnitOnItsPointIsActiveButNotOfThePlayersSquad) {
    BotController& unit =
        game.Spawn("EnemySoldier", {2, 0, 26}, "EnemyPoints/P2", "PlayerMainPoint");
    ASSERT_TRUE(game.StepUntil([&] { return unit.IsStayOnPoint(); }, 10.0f));
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllEnemyUnits()), std::vector{&unit});
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().ActiveUnits()), std::vector{&unit});
    EXPECT_TRUE(game.waves().ActivePlayerUnits().empty());
    EXPECT_TRUE(game.waves().AllPlayerUnits().empty());
}

// ---- Target choice and range ----

struct ChoiceCase {
    std::string name;
    // Decides which spot the first dummy gets. The second one is the expected target either way,
    // so distance cannot be what decides.
    bool nearCreatedFirst;
};

class TargetChoice : public Units, public ::testing::WithParamInterface<ChoiceCase> {};

// The overlap query answers in creation order; the unit takes the last answer.
TEST_P(TargetChoice, TheLastColliderTheSearchReturnsIsTheTargetNotTheNearest) {
    // Both spots are inside the soldier's range of 8, so either dummy could be shot from the point
    // and range does not settle the choice.
    const glm::vec3 nearSpot{-6, 0, -17};  // 5 from the point
    const glm::vec3 farSpot{3, 0, -14};    // 7.8 from the point
    BotController& first = game.Place("Dummy", GetParam().nearCreatedFirst ? nearSpot : farSpot);
    BotController& second = game.Place("Dummy", GetParam().nearCreatedFirst ? farSpot : nearSpot);
    BotController& unit = Posted();
    ASSERT_TRUE(game.StepUntil([&] { return second.Health() < 1000; }, 8.0f));
    EXPECT_EQ(unit.Enemy(), &second.transform());
    EXPECT_EQ(first.Health(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Order, TargetChoice,
                         ::testing::Values(ChoiceCase{"NearCreatedFirst", true},
                                           ChoiceCase{"FarCreatedFirst", false}),
                         [](const auto& info) { return info.param.name; });

struct RangeCase {
    std::string name;
    std::string unit;
    TypeBarracks kind;
    bool fires;
};

class Range : public Units, public ::testing::WithParamInterface<RangeCase> {
protected:
    // The Gunner's reach of 15 covers the whole hover band. With heights from 9.9 to 13.1 and 3 of
    // ground distance, the gap is about 10.3 to 13.4, which is beyond 8 but within 15.
    Range() : Units(WithUnits({{.name = "Gunner", .overrides = {{"distanceToShot", 15}}}})) {}
};

// A dummy 3 in front of the point: within a ground unit's range of 8, out of it for a unit
// hovering 9.9 or more above the ground.
TEST_P(Range, IsMeasuredInThreeDimensionsSoAFlyersHeightCounts) {
    const RangeCase& c = GetParam();
    BotController& dummy = game.Place("Dummy", {-2, 0, -17});
    BotController& unit = Posted(c.unit, c.kind);
    // A fixed wait rather than a condition, because one case expects no hit and needs time to show
    // it.
    game.Seconds(6.0f);
    EXPECT_EQ(unit.Enemy(), &dummy.transform()) << "it found the dummy either way";
    EXPECT_EQ(dummy.Health() < 1000, c.fires);
    if (c.kind == TypeBarracks::Airplane) {
        EXPECT_GE(unit.transform().position().y, 9.8f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, Range,
    ::testing::Values(RangeCase{"GroundUnitFires", "Soldier", TypeBarracks::Soldier, true},
                      RangeCase{"FlyerOverTheTargetIsOutOfRange", "Soldier", TypeBarracks::Airplane,
                                false},
                      RangeCase{"FlyerWithTheReachFires", "Gunner", TypeBarracks::Airplane, true}),
    [](const auto& info) { return info.param.name; });

class Watcher : public Units {
protected:
    // Its preferred targets are the hero's layer, which its ordinary search never selects.
    Watcher()
        : Units(WithUnits({{.name = "Watcher", .overrides = {{"layerMaskPlayer", {"Hero"}}}}})) {}
};

// Only the preferred mask finds something: the search is not empty, the target stays the
// attack point, which is far out of range.
TEST_F(Watcher, ATargetThatIsItsAttackPointOutOfRangeLeavesItIdleAndSearching) {
    BotController& unit = Posted("Watcher");
    // The hero stands 4 in front of the point, well within range, so distance is not the reason it
    // is left alone.
    game.Object("Hero").transform().SetPosition({-2, 0, -16});
    game.Seconds(5.0f);
    EXPECT_EQ(unit.Enemy(), &game.Object("EnemyMainPoint").transform());
    EXPECT_LT(glm::distance(Ground(unit), glm::vec2(-2, -20)), 1.0f) << "it never walked off";
    EXPECT_EQ(AnimationState(unit), static_cast<int>(StateAnim::Idle));
    EXPECT_FALSE(unit.IsStartDefend());

    BotController& dummy = game.Place("Dummy", {2, 0, -15});
    EXPECT_TRUE(game.StepUntil([&] { return dummy.Health() < 1000; }, 6.0f))
        << "it kept searching and engages what comes";
}

TEST_F(Units, AMeleeUnitWalksUpToItsTargetAndStrikesWithItsWeapon) {
    BotController& dummy = game.Place("Dummy", {-2, 0, -15});
    BotController& unit = Posted("Swordsman");
    // The first blow must take exactly 7. With another amount the health would skip 993 and the
    // wait would run out.
    ASSERT_TRUE(game.StepUntil([&] { return dummy.Health() == 1000 - 7; }, 10.0f));
    EXPECT_LT(glm::distance(Ground(unit), Ground(dummy)), 2.0f);
    EXPECT_EQ(Count("Boom"), 0) << "a melee blow makes no explosion";
}

// ---- Damage and death ----

struct BarCase {
    std::string name;
    std::string unit;
    bool shownAfterHits;
};

class HealthBar : public Units, public ::testing::WithParamInterface<BarCase> {};

TEST_P(HealthBar, ShowsForAnEnemyUnitFromItsFirstHitAndNeverForAPlayerUnit) {
    BotController& unit = game.Place(GetParam().unit, {10, 0, 0});
    game.Frames(2);
    const GameObject& bar = game.Object(GetParam().unit + "/HealthBar");
    EXPECT_FALSE(bar.activeSelf()) << "hidden from the start";
    // The bar's range is the full health of 30, so the two hits of 4 and 5 leave 21 on both the
    // unit and the slider.
    EXPECT_EQ(game.Get<UiSlider>(GetParam().unit + "/HealthBar").maxValue(), 30.0f);
    unit.GetDamage(4);
    EXPECT_EQ(bar.activeSelf(), GetParam().shownAfterHits);
    // The second hit checks that the bar keeps the state it took at the first one.
    unit.GetDamage(5);
    EXPECT_EQ(bar.activeSelf(), GetParam().shownAfterHits);
    EXPECT_EQ(unit.Health(), 21);
    EXPECT_EQ(game.Get<UiSlider>(GetParam().unit + "/HealthBar").value(), 21.0f);
}

INSTANTIATE_TEST_SUITE_P(Units, HealthBar,
                         ::testing::Values(BarCase{"Enemy", "EnemySoldier", true},
                                           BarCase{"Player", "Soldier", false}),
                         [](const auto& info) { return info.param.name; });

struct DeathCase {
    std::string name;
    std::string unit;
    bool instantly;
    bool explodes;
};

class Death : public Units, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(Death, StopsTheUnitClearsItsBodyAndRemovesItFiveSecondsLater) {
    const DeathCase& c = GetParam();
    BotController& unit = Posted(c.unit);
    // Held apart from unit, because the unit reference is not usable once the object is gone,
    // while this handle turns false.
    Ref<GameObject> object = unit.gameObject();
    if (c.instantly)
        unit.DieInstantly();
    else
        unit.GetDamage(1000);
    EXPECT_TRUE(unit.IsDie());
    EXPECT_EQ(unit.Health(), 0);
    EXPECT_FALSE(unit.Agent()->enabled());
    EXPECT_FALSE(game.Object(c.unit + "/Model").activeSelf());
    EXPECT_EQ(Count("Boom"), c.explodes ? 1 : 0);
    // The collider is checked a frame later than the rest, since its removal need not be complete
    // within the call.
    game.Frames(1);
    EXPECT_EQ(unit.GetComponent<CapsuleCollider>(), nullptr) << "nothing can hit or find it";
    if (!c.explodes) {
        EXPECT_EQ(AnimationState(unit), static_cast<int>(StateAnim::Die));
    }

    // An instant death is the wave controller's: it clears its own registries.
    const size_t registered = c.instantly ? 1 : 0;
    EXPECT_EQ(game.waves().AllPlayerUnits().size(), registered);
    EXPECT_EQ(game.waves().ActiveUnits().size(), registered);
    EXPECT_EQ(game.waves().ActivePlayerUnits().size(), registered);

    unit.GetDamage(5);
    unit.DieInstantly();
    EXPECT_EQ(Count("Boom"), c.explodes ? 1 : 0) << "a dead unit dies once";
    // The two waits bracket the five seconds: with the single frame above, the object is still
    // there after 4.9, and 0.2 more passes the limit.
    game.Seconds(4.9f);
    EXPECT_TRUE(object);
    game.Seconds(0.2f);
    EXPECT_FALSE(object);
}

INSTANTIATE_TEST_SUITE_P(Units, Death,
                         ::testing::Values(DeathCase{"SoldierKilled", "Soldier", false, false},
                                           DeathCase{"VehicleKilled", "Tank", false, true},
                                           DeathCase{"SoldierInstantly", "Soldier", true, false}),
                         [](const auto& info) { return info.param.name; });

// ---- Kinds ----

struct HeightCase {
    TypeBarracks kind;
    float low;
    float high;
};

class Height : public Units, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(Height, FlyersHoverAtARandomHeightTheHummerAtFourAndAHalfOthersOnTheGround) {
    const HeightCase& c = GetParam();
    std::set<float> heights;
    for (int i = 0; i < 3; ++i) {
        BotController& unit = game.Place("Soldier", {-10.0f + 10.0f * i, 0, 0}, c.kind);
        const float offset = unit.Agent()->baseOffset;
        EXPECT_GE(offset, c.low);
        EXPECT_LE(offset, c.high);
        // A set folds equal heights together, so three units give one entry for a fixed height and
        // three for separate draws.
        heights.insert(offset);
        game.Frames(3);
        EXPECT_NEAR(unit.transform().position().y, offset, 0.05f) << "the agent holds it there";
    }
    EXPECT_EQ(heights.size(), c.low == c.high ? 1u : 3u) << "each flyer draws its own";
}

INSTANTIATE_TEST_SUITE_P(Units, Height,
                         ::testing::Values(HeightCase{TypeBarracks::Airplane, 9.9f, 13.1f},
                                           HeightCase{TypeBarracks::Helicopter, 9.9f, 13.1f},
                                           HeightCase{TypeBarracks::Hummer, 4.5f, 4.5f},
                                           HeightCase{TypeBarracks::Tank, 0.0f, 0.0f}));

// ---- Defence and return ----

struct DefenceCase {
    std::string name;
    // When set, the unit has an enemy as its target before the defence starts; otherwise its
    // target is still the attack point.
    bool engagedFirst;
};

class Defence : public Units, public ::testing::WithParamInterface<DefenceCase> {};

// The main building point is 50 from the soldier's point; the defender stops 20 to 34 from it.
TEST_P(Defence, ADefenderThatFindsNothingKeepsItsTargetAndNeverGoesHome) {
    BotController* dummy = nullptr;
    if (GetParam().engagedFirst) dummy = &game.Place("Dummy", {-2, 0, -15});
    BotController& unit = Posted();
    if (dummy) {
        ASSERT_TRUE(game.StepUntil([&] { return dummy->Health() < 1000; }, 6.0f));
    }

    unit.DefendMainBuild();
    EXPECT_TRUE(unit.IsStartDefend());
    const glm::vec2 mainPoint{0, -70};
    ASSERT_TRUE(
        game.StepUntil([&] { return glm::distance(Ground(unit), mainPoint) < 35.0f; }, 10.0f));
    if (dummy) {
        // Nothing within reach of the main building: it goes back after the dummy.
        const int before = dummy->Health();
        EXPECT_TRUE(game.StepUntil([&] { return dummy->Health() < before; }, 15.0f));
        EXPECT_EQ(unit.Enemy(), &dummy->transform());
    } else {
        // The same 15 seconds the other case has for going back, so staying here is a choice and
        // not lack of time.
        game.Seconds(15.0f);
        EXPECT_LT(glm::distance(Ground(unit), mainPoint), 35.0f) << "it idles by the building";
        EXPECT_GT(glm::distance(Ground(unit), glm::vec2(-2, -20)), 10.0f) << "not at home";
        EXPECT_EQ(AnimationState(unit), static_cast<int>(StateAnim::Idle));
    }
    EXPECT_TRUE(unit.IsStartDefend()) << "only the wave's end ends the defence";
    // A second order must leave the defence on, not toggle it.
    unit.DefendMainBuild();
    EXPECT_TRUE(unit.IsStartDefend());
}

INSTANTIATE_TEST_SUITE_P(Units, Defence,
                         ::testing::Values(DefenceCase{"TargetIsTheAttackPoint", false},
                                           DefenceCase{"TargetIsAnEnemy", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Units, TeleportingHomeEndsTheDefenceAndACooldownCutShort) {
    BotController& dummy = game.Place("Dummy", {-2, 0, -15});
    BotController& unit = Posted();
    unit.DefendMainBuild();
    ASSERT_TRUE(game.StepUntil(
        [&] { return glm::distance(Ground(unit), glm::vec2(-2, -20)) > 5.0f; }, 5.0f));
    unit.TeleportOnPointBase();
    // Read right after the call, with no frame run, and to 0.01 where walking is allowed an error
    // of 1.
    EXPECT_LT(glm::distance(Ground(unit), glm::vec2(-2, -20)), 0.01f);
    EXPECT_FALSE(unit.IsStartDefend());

    // IsCanAttack turns false when a shot starts the cooldown, so this stops in the middle of one.
    ASSERT_TRUE(game.StepUntil([&] { return !unit.IsCanAttack(); }, 6.0f)) << "it fires again";
    unit.TeleportOnPointBase();
    EXPECT_TRUE(unit.IsCanAttack()) << "the cooldown it cut short cannot end it any more";
    const int before = dummy.Health();
    EXPECT_TRUE(game.StepUntil([&] { return dummy.Health() < before; }, 6.0f));
}

// ---- Sounds ----

struct SoundCase {
    std::string name;
    // A negative value means the setting is not written at all, which must count as off.
    int soundEnable;
    bool plays;
};

class AttackSound : public Units, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(AttackSound, PlaysOnlyWhileSoundIsOn) {
    // Written before the unit is placed, so the setting is there however early the unit reads it.
    if (GetParam().soundEnable >= 0) save.store().SetInt("SoundEnable", GetParam().soundEnable);
    BotController& unit = game.Place("Soldier", {10, 0, 0});
    unit.PlaySound();
    EXPECT_EQ(game.Get<AudioSource>("Soldier/Gun").isPlaying(), GetParam().plays);
}

INSTANTIATE_TEST_SUITE_P(Units, AttackSound,
                         ::testing::Values(SoundCase{"On", 1, true}, SoundCase{"Off", 0, false},
                                           SoundCase{"NeverSet", -1, false}),
                         [](const auto& info) { return info.param.name; });

// ---- Scene data ----

struct DataCase {
    std::string name;
    UnitLook look;
    // Text the error must contain. It is the broken field's name, except where the reference
    // points at an object that is no projectile and the expected type is named instead.
    std::string field;
};

// Does not derive from Units, whose constructor would load a valid scene and run a frame.
class UnitData : public ::testing::TestWithParam<DataCase> {};

TEST_P(UnitData, AUnitThatCannotFightIsALoadError) {
    TempSave save;
    ArmyTestScene game(save.get(), ArmyTestFile(WithUnits({GetParam().look})), false);
    EXPECT_FALSE(game.loaded());
    // Fatal, because the lines below index the first error. Exactly one is expected, so a single
    // fault must not set off further messages.
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_NE(game.errors()[0].find("Templates/Broken"), std::string::npos) << game.errors()[0];
    EXPECT_NE(game.errors()[0].find(GetParam().field), std::string::npos) << game.errors()[0];
}

// Each case breaks one setting of an otherwise usable look named Broken. The weapon case also sets
// melee, because the weapon is needed by melee units, while the other looks keep the default.
INSTANTIATE_TEST_SUITE_P(
    Units, UnitData,
    ::testing::Values(
        DataCase{"RangedWithoutMuzzle",
                 {.name = "Broken", .overrides = {{"placeSpawnProjectile", nullptr}}},
                 "placeSpawnProjectile"},
        DataCase{"RangedWithoutProjectile",
                 {.name = "Broken", .overrides = {{"projectilePrefab", nullptr}}},
                 "projectilePrefab"},
        DataCase{"ProjectileThatIsNotOne",
                 {.name = "Broken", .overrides = {{"projectilePrefab", "Templates/DamageText"}}},
                 "ProjectileController"},
        DataCase{"MeleeWithoutWeapon",
                 {.name = "Broken", .melee = true, .overrides = {{"_weaponController", nullptr}}},
                 "_weaponController"},
        DataCase{"AnimatedWithoutAnimator",
                 {.name = "Broken", .overrides = {{"_animator", nullptr}}},
                 "_animator"},
        DataCase{"TwoPointLayers",
                 {.name = "Broken", .overrides = {{"layerMaskPoint", {"Point", "Ground"}}}},
                 "layerMaskPoint"},
        DataCase{"NoAgent",
                 {.name = "Broken", .overrides = {{"_navMeshAgent", nullptr}}},
                 "_navMeshAgent"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stackfort
