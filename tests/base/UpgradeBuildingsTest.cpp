/*
 * Checks the upgrades that the mine, hospital, forge and town hall sell. A parameterised fixture
 * first runs five upgrades through the same purchase rule: enough coins pay and raise the price,
 * too few ask for an advert that grants the level at the old price, and a failed advert grants
 * nothing. Separate tests then cover what each level changes, the top level, the heal, the
 * tutorial steps and the windows. Scenes within a test share one save store, so a second Load
 * shows what survives a restart, and adverts wait until the test completes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "tests/base/BuildingsTestScene.h"

namespace stackfort {
namespace {

// Every upgrade the buildings sell follows one purchase rule.
enum class Upgrade { Mine, Hospital, Damage, Armour, TownHall };

// One row per upgrade: how to reach it, the advert placement it asks for, the keys it saves under,
// and its starting price with the step added by a paid level.
struct UpgradeCase {
    const char* name;
    Upgrade upgrade;
    const char* placement;
    const char* levelKey;
    const char* costKey;
    int cost;
    int interval;
    const char* levelingEvent;  // empty: the upgrade reports none
    const char* button;         // the window's pay-or-watch button
};

// Lets one test body serve all five upgrades: Press, Level and Cost translate the case's upgrade
// into the call on the building that sells it. A new upgrade needs a branch in all three and a row
// in the table below.
class UpgradePurchases : public BuildingsTestScene,
                         public ::testing::WithParamInterface<UpgradeCase> {
protected:
    void Press() {
        // With no default branch, compilers that check switches over enums can point out an
        // upgrade that was added but not handled here.
        switch (GetParam().upgrade) {
            case Upgrade::Mine:
                return mine().StartLevelingMine();
            case Upgrade::Hospital:
                return hospital().IncreaseHpPlayer();
            case Upgrade::Damage:
                return forge().IncreaseDamagePlayer();
            case Upgrade::Armour:
                return forge().IncreaseArmourPlayer();
            case Upgrade::TownHall:
                return townHall().IncreaseHpBuildings();
        }
    }
    int Level() {
        switch (GetParam().upgrade) {
            case Upgrade::Mine:
                return mine().CurrentLevel();
            case Upgrade::Hospital:
                return hospital().CurrentLevel();
            case Upgrade::Damage:
                return forge().CurrentLevelDamage();
            case Upgrade::Armour:
                return forge().CurrentLevelArmour();
            case Upgrade::TownHall:
                return townHall().CurrentLevel();
        }
        // Reached only by a value outside the enum; without it the function could end without
        // returning a value.
        return 0;
    }
    int Cost() {
        switch (GetParam().upgrade) {
            case Upgrade::Mine:
                return mine().CurrentCost();
            case Upgrade::Hospital:
                return hospital().CurrentCostHealthUp();
            case Upgrade::Damage:
                return forge().CurrentCostDamage();
            case Upgrade::Armour:
                return forge().CurrentCostArmour();
            case Upgrade::TownHall:
                return townHall().CurrentCostHealthUp();
        }
        return 0;
    }
    // An upgrade without an event yields an empty list, so the comparison also proves that nothing
    // was reported, rather than skipping the check.
    std::vector<std::string> ExpectedEvents() {
        const std::string name = GetParam().levelingEvent;
        return name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};
    }
    // Builds the path of a part below the case's button, such as "Canvas/Mine/Buy/Cost" for the
    // mine.
    std::string ButtonPart(const char* part) { return std::string(GetParam().button) + "/" + part; }
};

TEST_P(UpgradePurchases, APaidLevelTakesTheCostRaisesItAndIsSavedForTheNextStart) {
    const UpgradeCase& c = GetParam();
    Load();
    // The 7 extra coins tell paying the price from emptying the purse. For the mine, 57 coins
    // become 7 and the price goes from 50 to 75.
    GiveCoins(c.cost + 7);
    Press();
    EXPECT_EQ(Level(), 2);
    EXPECT_EQ(Cost(), c.cost + c.interval);
    EXPECT_EQ(hero().CurrentMoney(), 7);
    EXPECT_EQ(save.store().GetInt("Money"), 7) << "the hero's counters are saved";
    EXPECT_TRUE(game.ads.requests.empty());
    EXPECT_EQ(save.store().GetInt(c.levelKey), 2);
    EXPECT_EQ(save.store().GetInt(c.costKey), c.cost + c.interval);
    EXPECT_EQ(Events("leveling"), ExpectedEvents());

    // Builds the scene again on the same store, so the level and price seen now must have been
    // saved.
    Load();
    EXPECT_EQ(Level(), 2);
    EXPECT_EQ(Cost(), c.cost + c.interval);
}

TEST_P(UpgradePurchases, WithoutTheCoinsAWatchedAdvertGrantsTheLevelAtTheOldCost) {
    const UpgradeCase& c = GetParam();
    Load();
    // One coin short, the closest case that must not pay: 49 coins against the mine's 50.
    GiveCoins(c.cost - 1);
    Press();
    ASSERT_EQ(game.ads.requests.size(), 1u);
    EXPECT_EQ(game.ads.requests[0].placement, c.placement);
    EXPECT_EQ(Level(), 1) << "nothing before the advert completes";
    game.ads.Complete(0, true);
    EXPECT_EQ(Level(), 2);
    // Only a paid level raises the price; a watched one leaves price and coins as they were.
    EXPECT_EQ(Cost(), c.cost);
    EXPECT_EQ(hero().CurrentMoney(), c.cost - 1);
    EXPECT_EQ(save.store().GetInt(c.levelKey), 2);
    EXPECT_EQ(Events("leveling"), ExpectedEvents());
}

TEST_P(UpgradePurchases, AnAdvertThatFailsGrantsNothing) {
    const UpgradeCase& c = GetParam();
    Load();
    Press();
    ASSERT_EQ(game.ads.requests.size(), 1u);
    // A failed advert must leave level, price and save alone and report no event.
    game.ads.Complete(0, false);
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(Cost(), c.cost);
    EXPECT_EQ(save.store().GetInt(c.levelKey), 1);
    EXPECT_TRUE(Events("leveling").empty());
}

TEST_P(UpgradePurchases, TheButtonShowsTheCoinAndTheCostOrTheAdvertIcon) {
    const UpgradeCase& c = GetParam();
    // Saved before loading so that the button is first drawn with exactly the price in hand, which
    // must already count as enough.
    save.store().SetInt("Money", c.cost);
    Load();
    EXPECT_EQ(Sprite(ButtonPart("Icon")), "coin");
    EXPECT_EQ(Text(ButtonPart("Cost")), std::to_string(c.cost));
    EXPECT_TRUE(Shown(ButtonPart("Cost")));
    EXPECT_FALSE(Shown(ButtonPart("Watch")));

    Press();  // the coins are spent: the next level is watched for
    EXPECT_EQ(Sprite(ButtonPart("Icon")), "video");
    EXPECT_FALSE(Shown(ButtonPart("Cost")));
    EXPECT_TRUE(Shown(ButtonPart("Watch")));
}

// Prices and steps have to match those of the test scene. Damage and armour share the forge's
// window but have a button, price and level of their own. The mine and the town hall ask for the
// same advert placement, so a placement alone does not identify the upgrade.
INSTANTIATE_TEST_SUITE_P(
    Upgrades, UpgradePurchases,
    ::testing::Values(UpgradeCase{"Mine", Upgrade::Mine, "leveling_buildings", "LevelMine",
                                  "CostMineLeveling", 50, 25, "", "Canvas/Mine/Buy"},
                      UpgradeCase{"Hospital", Upgrade::Hospital, "increase_hp", "LevelHospital",
                                  "CostHospitalLeveling", 40, 20, "increase_hp",
                                  "Canvas/Hospital/Buy"},
                      UpgradeCase{"Damage", Upgrade::Damage, "increase_attack", "LevelDamage",
                                  "CostDamage", 30, 10, "increase_attack", "Canvas/Forge/Damage"},
                      UpgradeCase{"Armour", Upgrade::Armour, "increase_armour", "LevelArmour",
                                  "CostArmour", 35, 15, "increase_armour", "Canvas/Forge/Armour"},
                      UpgradeCase{"TownHall", Upgrade::TownHall, "leveling_buildings",
                                  "LevelMainBuild", "CostMainBuildLeveling", 60, 30, "town_hall",
                                  "Canvas/TownHall/Buy"}),
    [](const auto& info) { return std::string(info.param.name); });

using Upgrades = BuildingsTestScene;

TEST_F(Upgrades, AMineLevelRaisesItsCapacityAndRateAndShortensItsBatches) {
    Load({.perMinute = 10});
    GiveCoins(50);
    mine().StartLevelingMine();
    EXPECT_EQ(mine().CurrentCapacityMine(), 22);
    EXPECT_EQ(mine().CurrentPerMinuteResource(), 15);
    // A batch is five items, so at 15 a minute it takes 60 / 15 * 5 = 20 s, down from 30 s at 10 a
    // minute.
    EXPECT_FLOAT_EQ(mine().DelayMining(), 20.0f);
    EXPECT_EQ(Text("Canvas/Mine/Capacity"), "22");
    EXPECT_EQ(Text("Canvas/Mine/Rate"), "15");
    EXPECT_EQ(Text("Canvas/Mine/Level"), "Level 2");
    EXPECT_EQ(save.store().GetInt("Capacity"), 22);
    EXPECT_EQ(save.store().GetInt("PerMinute"), 15);
}

TEST_F(Upgrades, AtTheTopLevelTheButtonReadsMaxAndSellsNothingMore) {
    // With a top level of 2, a single purchase reaches it.
    Load({.mineMaximumLevel = 2});
    GiveCoins(200);
    mine().StartLevelingMine();
    ASSERT_EQ(mine().CurrentLevel(), 2);
    EXPECT_EQ(Text("Canvas/Mine/Buy/Cost"), "MAX");
    EXPECT_TRUE(Shown("Canvas/Mine/Buy/Cost"));
    EXPECT_FALSE(Shown("Canvas/Mine/Buy/Icon"));
    EXPECT_FALSE(Shown("Canvas/Mine/Buy/Watch"));

    // Tried with 150 coins left and then with none, so neither the paying nor the advert way may
    // sell another level.
    mine().StartLevelingMine();
    EXPECT_EQ(mine().CurrentLevel(), 2);
    EXPECT_EQ(hero().CurrentMoney(), 150);
    GiveCoins(0);
    mine().StartLevelingMine();
    EXPECT_TRUE(game.ads.requests.empty()) << "no advert is offered for a level that is not sold";
}

TEST_F(Upgrades, AHospitalLevelRaisesTheHerosMaximumHealthAndHealsItFully) {
    Load();
    // Leaves the hero at 40 of 100. Merely adding the level's 25 would give 65, so reading 125
    // proves a full heal to the new maximum.
    hero().GetDamage(60);
    GiveCoins(40);
    hospital().IncreaseHpPlayer();
    EXPECT_EQ(hero().MaximumHealth(), 125);
    EXPECT_EQ(hero().HealthPoints(), 125);
    EXPECT_EQ(save.store().GetInt("Health"), 125);
    EXPECT_EQ(Text("Canvas/Hospital/Level"), "Level 2");
    EXPECT_NE(game.scene().Find("Effect"), nullptr) << "the level effect at the hero";
}

TEST_F(Upgrades, TheHealCostsItsFixedPriceAndDoesNothingWithoutIt) {
    Load();
    EXPECT_EQ(Text("Canvas/Hospital/HealCost"), "15");
    hero().GetDamage(60);
    // One coin below the price of 15, so the heal must change neither health nor coins. With 20 it
    // takes 15 and fills the health up to 100.
    GiveCoins(14);
    hospital().RecoveryHpPlayer();
    EXPECT_EQ(hero().HealthPoints(), 40);
    EXPECT_EQ(hero().CurrentMoney(), 14);
    EXPECT_TRUE(game.ads.requests.empty()) << "the heal has no advert";

    GiveCoins(20);
    hospital().RecoveryHpPlayer();
    EXPECT_EQ(hero().HealthPoints(), 100);
    EXPECT_EQ(hero().CurrentMoney(), 5);
    EXPECT_EQ(save.store().GetInt("Money"), 5);
}

TEST_F(Upgrades, ADamageLevelMovesTheHerosWeaponToItsNextLook) {
    Load();
    GiveCoins(30);
    forge().IncreaseDamagePlayer();
    // Looks count from 0 and levels from 1, so level 2 goes with stage 1 and Gun1.
    EXPECT_EQ(hero().StageProgressionDamage(), 1);
    EXPECT_TRUE(Shown("Hero/Gun1"));
    EXPECT_FALSE(Shown("Hero/Gun0"));
    EXPECT_EQ(save.store().GetInt("StageProgressionDamage"), 1);
    EXPECT_EQ(Text("Canvas/Forge/DamageLevel"), "Level 2");
}

TEST_F(Upgrades, DamageLevelsRaiseTheSavedDamageOfTheHerosProjectiles) {
    Load();
    // Refers to the template of the hero's bullets, so the raise shows here without a shot being
    // fired.
    const auto& bullet = game.Get<ProjectileController>("Templates/HeroBullet");
    GiveCoins(30);
    forge().IncreaseDamagePlayer();
    EXPECT_EQ(save.store().GetInt("DamageBulletPlayer"),
              ProjectileController::kPlayerDefaultDamage + 2);
    EXPECT_EQ(bullet.Damage(), ProjectileController::kPlayerDefaultDamage + 2);
    forge().IncreaseDamagePlayer();  // watched for this time
    // The first level was paid for, so this is the first request recorded. A watched level must
    // raise the damage by the same 2 as a paid one.
    game.ads.Complete(0, true);
    EXPECT_EQ(save.store().GetInt("DamageBulletPlayer"),
              ProjectileController::kPlayerDefaultDamage + 4);
}

TEST_F(Upgrades, AnArmourLevelRaisesTheHerosResistanceAndMovesItsArmourToItsNextLook) {
    Load();
    GiveCoins(35);
    forge().IncreaseArmourPlayer();
    // Resistance divides the damage taken, so a higher value protects more: a hit of 10 costs 8
    // and leaves 92 of 100.
    EXPECT_FLOAT_EQ(hero().DamageResistance(), 1.25f);
    EXPECT_FLOAT_EQ(save.store().GetFloat("DamageResistance"), 1.25f);
    EXPECT_EQ(hero().StageProgressionArmour(), 1);
    EXPECT_TRUE(Shown("Hero/Armour1"));
    EXPECT_EQ(save.store().GetInt("StageProgressionArmour"), 1);
    hero().GetDamage(10);
    EXPECT_EQ(hero().HealthPoints(), 92) << "10 / 1.25";
}

TEST_F(Upgrades, ThePopUpsTwoPurchasesEachPayOrAskForTheirOwnAdvert) {
    Load();
    // The first purchase takes 30 and leaves 10, less than the 35 that armour costs. Only the
    // second may therefore ask for an advert, under its own placement.
    GiveCoins(40);
    forge().IncreaseDamagePlayer();
    forge().IncreaseArmourPlayer();
    EXPECT_EQ(forge().CurrentLevelDamage(), 2);
    EXPECT_EQ(hero().CurrentMoney(), 10);
    ASSERT_EQ(game.ads.requests.size(), 1u);
    EXPECT_EQ(game.ads.requests[0].placement, "increase_armour");
}

TEST_F(Upgrades, ATownHallLevelRaisesAndFullyHealsEveryListedBuilding) {
    Load();
    // The two buildings lose different amounts, yet both must end at 140, which a fixed addition
    // to their health could not bring about.
    mine().GetDamage(30);
    hospital().GetDamage(70);
    GiveCoins(60);
    townHall().IncreaseHpBuildings();
    for (const char* name : {"Mine", "Hospital"}) {
        const auto& building = game.Get<CompleteBuildingController>(name);
        EXPECT_EQ(building.Health(), 140) << name;
        EXPECT_EQ(building.HealthPoints(), 140) << name;
        // The building's name is part of the key, such as "HealthMine", so each one keeps its own
        // saved health.
        EXPECT_EQ(save.store().GetInt(std::string("Health") + name), 140) << name;
    }
    EXPECT_EQ(game.Get<CompleteBuildingController>("Exchanger").Health(), 100) << "not listed";
}

// The two saves a town hall can start from, and the value its key should hold afterwards.
struct ChainStartCase {
    const char* name;
    bool saved;  // "MainBuildActivate" saved as 0 before the town hall's first start
    int after;
};

class TownHallStart : public BuildingsTestScene,
                      public ::testing::WithParamInterface<ChainStartCase> {};

TEST_P(TownHallStart, TheFirstStartLeadsTheHeroToTheMineAndLaterStartsDoNot) {
    // Writes a 0 instead of leaving the key out. The start must tell the two apart: a missing key
    // becomes 1 and leads the hero to the mine, while a saved 0 stays 0.
    if (GetParam().saved) save.store().SetInt("MainBuildActivate", 0);
    Load();
    EXPECT_EQ(save.store().GetInt("MainBuildActivate"), GetParam().after);
    const bool toMine = Tracked() == game.scene().Find("Mine/Stack");
    EXPECT_EQ(toMine, GetParam().after == 1);
}

INSTANTIATE_TEST_SUITE_P(Saves, TownHallStart,
                         ::testing::Values(ChainStartCase{"Fresh", false, 1},
                                           ChainStartCase{"AfterTheFirstCollection", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upgrades, OnlyAPaidDamageLevelEndsTheUpgradeTutorial) {
    // A saved 0 keeps the town hall's start from sending the hero to the mine, so the guidance can
    // point to the forge. The second key at 1 means the upgrade tutorial is still open, and 2
    // means it is done.
    save.store().SetInt("MainBuildActivate", 0);
    save.store().SetInt("TutorialFingerLeveling", 1);
    Load();
    EXPECT_TRUE(Shown("Canvas/Forge/Finger"));
    EXPECT_EQ(Tracked(), game.scene().Find("Forge"));

    forge().IncreaseDamagePlayer();  // no coins: watched for
    game.ads.Complete(0, true);
    EXPECT_EQ(forge().CurrentLevelDamage(), 2);
    EXPECT_EQ(save.store().GetInt("TutorialFingerLeveling"), 1);
    EXPECT_TRUE(Events("tutorial").empty());

    // 30 is still the right price for the next level, because the watched one did not raise it.
    GiveCoins(30);
    forge().IncreaseDamagePlayer();
    EXPECT_EQ(save.store().GetInt("TutorialFingerLeveling"), 2);
    EXPECT_FALSE(Shown("Canvas/Forge/Finger"));
    EXPECT_FALSE(hero().IsStartTutorialFinger());
    EXPECT_EQ(Events("tutorial"), std::vector<std::string>{"increase_attack"});
}

TEST_F(Upgrades, TheUpgradeWindowsFollowTheirZonesProtocol) {
    MarkWindowsSeen();
    Load();
    // Pairs a window's path with the call that opens or closes it. std::function lets methods of
    // five different classes share one table; the lambdas capture by reference and must not
    // outlive the test.
    struct Window {
        const char* path;
        std::function<void(bool)> entry;
    };
    const std::vector<Window> windows{
        {"Canvas/Mine", [&](bool open) { mine().ChangeMineWindow(open); }},
        {"Canvas/Exchanger", [&](bool open) { exchanger().ChangeExchangerWindow(open); }},
        {"Canvas/Hospital", [&](bool open) { hospital().ChangeHospitalWindow(open); }},
        {"Canvas/Forge", [&](bool open) { forge().ChangeLevelingPlayerBuildWindow(open); }},
        {"Canvas/TownHall", [&](bool open) { townHall().ChangeMainBuildWindow(open); }}};
    for (const Window& window : windows) {
        // Hidden again before each window, so finding it shown after the close is the work of that
        // window and not left over from the one before.
        game.Object("Canvas/Upper").SetActive(false);
        window.entry(true);
        EXPECT_TRUE(Shown(window.path)) << window.path;
        window.entry(false);
        EXPECT_FALSE(Shown(window.path)) << window.path;
        // The exchanger leaves the upper interface to itself.
        EXPECT_EQ(Shown("Canvas/Upper"), std::string(window.path) != "Canvas/Exchanger")
            << window.path;
    }
}

}  // namespace
}  // namespace stackfort
