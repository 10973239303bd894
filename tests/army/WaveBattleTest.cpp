/*
 * Plays battles between two barracks' armies and checks that the wave controller's unit lists stay
 * correct through marching, deaths, a win, a defeat and a call to defend. The Battle fixture
 * builds the scene, and its tests call Muster first, which brings two units a side onto their
 * points before the wave starts. From there a test steps time or calls the wave controller
 * directly. RegistryFault can be polled between steps and names the first rule a list breaks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// Both barracks listed for the training factor; the enemy barracks is the wave's first enemy
// building, so the wave controller shows it at start-up.
ArmyTestLayout Battlefield() {
    ArmyTestLayout layout;
    layout.waves = {{"barracksControllers", {"PlayerBarracks", "EnemyBarracks"}},
                    {"newBuilginsEnemy", {"EnemyBarracks"}},
                    {"notification2Wave", "Note2"}};
    // The notification is referred to by name, so an object called Note2 has to be in the file; it
    // begins inactive.
    layout.extraObjects.push_back(army_test::Obj("Note2", false));
    return layout;
}

// Returns an empty string when the lists agree, otherwise the first fault found. The first loop
// takes each list alone and rules out empty, dead and repeated entries; it has to come first
// because the later loops dereference the units unchecked.
std::string RegistryFault(WaveController& waves) {
    const auto contains = [](const std::vector<Ref<BotController>>& list, const BotController* u) {
        return std::find(list.begin(), list.end(), u) != list.end();
    };
    const std::pair<const char*, const std::vector<Ref<BotController>>*> lists[] = {
        {"activeUnits", &waves.ActiveUnits()},
        {"activePlayerUnits", &waves.ActivePlayerUnits()},
        {"attackPlayerUnits", &waves.AttackPlayerUnits()},
        {"allEnemyUnits", &waves.AllEnemyUnits()},
        {"allPlayerUnits", &waves.AllPlayerUnits()}};
    for (const auto& [name, list] : lists) {
        std::set<const BotController*> seen;
        for (const Ref<BotController>& unit : *list) {
            // An empty Ref counts as a fault as well, so a list may not keep the slot of a
            // destroyed unit.
            if (!unit || unit->IsDie()) return std::string(name) + " holds a dead unit";
            if (!seen.insert(unit.get()).second) return std::string(name) + " holds a unit twice";
        }
    }
    // Membership is tested both ways: a player unit absent from activePlayerUnits is a fault, and
    // so is an enemy present in it.
    for (const Ref<BotController>& unit : waves.ActiveUnits()) {
        const bool player = unit->Side() == TypeBot::Player;
        if (!contains(player ? waves.AllPlayerUnits() : waves.AllEnemyUnits(), unit.get()))
            return "an active unit missing from its side's list";
        if (player != contains(waves.ActivePlayerUnits(), unit.get()))
            return "activePlayerUnits disagrees with activeUnits";
    }
    // Checked in one direction only, as a player unit may be active without being sent to attack.
    for (const Ref<BotController>& unit : waves.AttackPlayerUnits()) {
        if (!contains(waves.ActivePlayerUnits(), unit.get()))
            return "an attacker that is not an active player unit";
    }
    return "";
}

class Battle : public ::testing::Test {
protected:
    Battle() : game(save.get(), Battlefield()) {}

    // Two units a side standing on their points; the countdown started by the player barracks.
    void Muster() {
        // The first frame lets the scene start up; switching the player barracks on afterwards
        // sets its training going.
        game.Frames(1);
        game.Object("PlayerBarracks").SetActive(true);
        ASSERT_TRUE(game.StepUntil(
            [&] {
                // The count is tested before the units' state, because all_of is true for an empty
                // list and the wait would end before anyone was trained.
                const auto standing = ArmyTestScene::Alive(game.waves().ActiveUnits());
                return standing.size() == 4 &&
                       std::all_of(standing.begin(), standing.end(),
                                   [](BotController* unit) { return unit->IsStayOnPoint(); });
            },
            15.0f));
        // The tests wait for the wave to start themselves, so it must not have begun while the
        // units were gathering.
        ASSERT_FALSE(game.waves().IsStartWave());
    }
    // A snapshot: units trained or killed later don't change a vector already taken, which lets a
    // test follow the same units through a win or a defeat.
    std::vector<BotController*> Side(TypeBot side) {
        return ArmyTestScene::Alive(side == TypeBot::Player ? game.waves().AllPlayerUnits()
                                                            : game.waves().AllEnemyUnits());
    }

    // Declared before the scene because the constructor passes save.get() to it; members are built
    // in this order and destroyed in reverse.
    TempSave save;
    ArmyTestScene game;
};

TEST_F(Battle, AWaveSendsTheStandingUnitsAtEachOtherAndTheRegistriesStayConsistent) {
    Muster();
    EXPECT_EQ(game.playerBarracks().MultiplierCooldown(), 1.0f);
    const auto players = Side(TypeBot::Player);
    const auto enemies = Side(TypeBot::Enemy);
    ASSERT_TRUE(game.StepUntil([&] { return game.waves().IsStartWave(); }, 31.0f));
    // Both barracks are in barracksControllers, so the wave's start raises the training factor
    // from 1 to 2 on both sides.
    EXPECT_EQ(game.playerBarracks().MultiplierCooldown(), 2.0f);
    EXPECT_EQ(game.enemyBarracks().MultiplierCooldown(), 2.0f);
    EXPECT_EQ(game.waves().AttackPlayerUnits().size(), 2u);
    for (BotController* unit : ArmyTestScene::Alive(game.waves().ActiveUnits()))
        EXPECT_FALSE(unit->IsDefendBase());

    game.Seconds(2.0f);
    // Ground gives a point on the ground plane, so its y is the world's z. Player units head for z
    // = 70 and enemies the other way.
    for (BotController* unit : players) {
        EXPECT_GT(Ground(*unit).y, -17.0f) << "player units march north";
        EXPECT_EQ(unit->Agent()->destination().z, 70.0f);
    }
    for (BotController* unit : enemies)
        EXPECT_LT(Ground(*unit).y, 17.0f) << "enemy units march south";

    // The two hurt flags are gathered with |=, so a wound seen at one poll still counts after that
    // unit has died or been replaced.
    bool playerHurt = false, enemyHurt = false, someoneDied = false;
    std::string fault;
    // The result is not checked here; the expectations after it say which part of the fight did
    // not happen in time.
    game.StepUntil(
        [&] {
            fault = RegistryFault(game.waves());
            for (BotController* unit : players)
                playerHurt |= unit->Health() < 30;
            for (BotController* unit : enemies)
                enemyHurt |= unit->Health() < 30;
            someoneDied = Side(TypeBot::Player).size() < 2 || Side(TypeBot::Enemy).size() < 2;
            return !fault.empty() || (playerHurt && enemyHurt && someoneDied);
        },
        30.0f);
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(playerHurt);
    EXPECT_TRUE(enemyHurt);
    EXPECT_TRUE(someoneDied);

    // The fight goes on to its end with replacements trained and sent; the lists hold up.
    game.StepUntil(
        [&] {
            // Ends early only on a fault, so a sound run takes the full 30 seconds.
            fault = RegistryFault(game.waves());
            return !fault.empty();
        },
        30.0f);
    EXPECT_EQ(fault, "");
}

// ---- Wave end and defeat ----

TEST_F(Battle, AWinKillsTheEnemyArmyAtOnceAndPutsThePlayersBackOnItsPoints) {
    Muster();
    ASSERT_TRUE(game.StepUntil([&] { return game.waves().IsStartWave(); }, 31.0f));
    // Long enough for the units to leave their points and short enough that nobody has died, which
    // the two size checks confirm.
    game.Seconds(1.5f);
    const auto players = Side(TypeBot::Player);
    const auto enemies = Side(TypeBot::Enemy);
    ASSERT_EQ(players.size(), 2u);
    ASSERT_EQ(enemies.size(), 2u);

    // No step follows before the checks, so the deaths, the emptied lists and the move back to the
    // points must all happen inside this call.
    game.waves().Win();
    EXPECT_FALSE(game.waves().IsStartWave());
    EXPECT_FALSE(game.Shown("Note2"));
    for (BotController* unit : enemies)
        EXPECT_TRUE(unit->IsDie());
    // Asks the list itself, not its living members: dead units have to be removed, not just
    // marked.
    EXPECT_TRUE(game.waves().AllEnemyUnits().empty());
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().ActiveUnits()).size(), 2u);
    EXPECT_TRUE(game.waves().AttackPlayerUnits().empty());
    for (BotController* unit : players) {
        EXPECT_FALSE(unit->IsDie());
        const glm::vec3 point = unit->PointBase()->position();
        EXPECT_LT(glm::distance(Ground(*unit), glm::vec2(point.x, point.z)), 0.01f);
    }
    EXPECT_EQ(RegistryFault(game.waves()), "");
    EXPECT_EQ(game.enemyBarracks().CurrentCapacity(), 3) << "wave 2's entry";

    // The enemy barracks trains its army anew, up to the new wave's capacity.
    EXPECT_TRUE(game.StepUntil([&] { return Side(TypeBot::Enemy).size() == 3; }, 5.0f));
    for (BotController* unit : players)
        EXPECT_TRUE(unit->IsStayOnPoint());
}

TEST_F(Battle, ADefeatKillsThePlayersArmyAtOnceAndItsBarracksTrainsAnew) {
    Muster();
    const auto players = Side(TypeBot::Player);
    // Called before any wave has started, so the enemy's two units still stand on their points and
    // have to survive it.
    game.waves().Lose();
    for (BotController* unit : players)
        EXPECT_TRUE(unit->IsDie());
    EXPECT_TRUE(game.waves().AllPlayerUnits().empty());
    EXPECT_TRUE(game.waves().ActivePlayerUnits().empty());
    auto active = ArmyTestScene::Alive(game.waves().ActiveUnits());
    auto enemies = Side(TypeBot::Enemy);
    // The two lists may hold the same units in a different order, so both are sorted by address
    // before being compared.
    std::sort(active.begin(), active.end());
    std::sort(enemies.begin(), enemies.end());
    EXPECT_EQ(active, enemies);
    EXPECT_EQ(enemies.size(), 2u);
    EXPECT_EQ(game.hero().CurrentCountArmy(), 0);
    EXPECT_TRUE(game.playerBarracks().IsStartSpawn());
    EXPECT_EQ(game.points("PlayerPoints").FreeCount(), 4u) << "every point given back";
}

struct DefenceCase {
    std::string name;
    TypeBuildings building;
    TypeBot defenders;
};

// Battle is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BattleDefence : public Battle, public ::testing::WithParamInterface<DefenceCase> {};

TEST_P(BattleDefence, AHitOnAMainBuildCallsThatSidesUnitsBack) {
    Muster();
    game.waves().DefendMainBuild(GetParam().building);
    // Comparing the two flags covers both sides at once: the called side's units must be defending
    // and the other side's must not.
    for (BotController* unit : ArmyTestScene::Alive(game.waves().ActiveUnits()))
        EXPECT_EQ(unit->IsStartDefend(), unit->Side() == GetParam().defenders);
}

INSTANTIATE_TEST_SUITE_P(
    Battle, BattleDefence,
    ::testing::Values(DefenceCase{"Player", TypeBuildings::Player, TypeBot::Player},
                      DefenceCase{"Enemy", TypeBuildings::Enemy, TypeBot::Enemy}),
    [](const auto& info) { return info.param.name; });

struct StartCase {
    int wave;
    int capacity;
};

class EnemyCapacityAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(EnemyCapacityAtStart, TheWaveControllerGivesEachEnemyBarracksItsWavesEntry) {
    TempSave save;
    // The wave number has to be in the save before the scene is built, since the barracks'
    // capacity is already set after the first frame.
    save.store().SetInt("NumberWave", GetParam().wave);
    ArmyTestScene game(save.get(), Battlefield());
    game.Frames(1);
    EXPECT_TRUE(game.Shown("EnemyBarracks"));
    EXPECT_EQ(game.enemyBarracks().CurrentCapacity(), GetParam().capacity);
    // Allows 1.2 seconds for each unit and half a second to spare: a capacity of 4 gets 5.3
    // seconds, a capacity of 2 gets 2.9.
    game.Seconds(1.2f * GetParam().capacity + 0.5f);
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllEnemyUnits()).size(),
              static_cast<size_t>(GetParam().capacity));
}

// The capacity is not simply the wave plus one: waves 1 and 2 give 2 and 3, but wave 9 gives 4.
INSTANTIATE_TEST_SUITE_P(Battle, EnemyCapacityAtStart,
                         ::testing::Values(StartCase{1, 2}, StartCase{2, 3}, StartCase{9, 4}));

}  // namespace
}  // namespace stackfort
