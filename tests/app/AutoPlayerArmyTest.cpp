// The built-in player on the real game scene with the army and the buildings' windows: it buys
// barracks places it can pay for, follows the exchange tutorial's finger to its seven-fold
// exchange, and takes the hero into a battle in which nobody falls any more.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "army/BarracksController.h"
#include "base/CompleteBuildingController.h"
#include "hero/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "tests/progress/TempSave.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

class AutoPlayerArmy : public ::testing::Test {
protected:
    // A game the terms of which are accepted, from the keys given.
    void Load(const std::vector<std::pair<std::string, int>>& keys) {
        save.store().SetInt("PrivacyPolicy", 1);
        for (const auto& [key, value] : keys)
            save.store().SetInt(key, value);
        scene = std::make_unique<Scene>(SceneContext{save.get(), 7, 1});
        std::vector<std::string> errors;
        ASSERT_TRUE(
            LoadScene(*scene, std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json", errors))
            << (errors.empty() ? "" : errors.front());
        player.emplace(*scene);
    }
    bool Until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            player->QueueFrame();
            scene->Step(1.0f / 60.0f);
            save.store().CommitFrame();
        }
        return done();
    }
    PlayerController& hero() { return *scene->FindObjectOfType<PlayerController>(); }
    WaveController& waves() { return *scene->FindObjectOfType<WaveController>(); }
    GameObject& Object(std::string_view path) {
        GameObject* found = scene->Find(path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }

    TempSave save;
    std::unique_ptr<Scene> scene;
    std::optional<AutoPlayer> player;
};

struct ShoppingCase {
    const char* name;
    int money;
    bool buys;
};

class AutoPlayerShopping : public AutoPlayerArmy,
                           public ::testing::WithParamInterface<ShoppingCase> {};

TEST_P(AutoPlayerShopping, BuysBarracksPlacesWhileTheCoinsCoverThePrice) {
    Load({{"BuildBarracks0", 1}, {"FirstOpenBarracksBuilding0", 1}, {"Money", GetParam().money}});
    const auto& barracks =
        *Object("PlayerBase/Barracks0/BarracksBuilding0").GetComponent<BarracksController>();
    Until([] { return false; }, 0.1f);
    const int capacity = barracks.RegularCapacity();
    const int price = barracks.CurrentCost();
    // Within the first countdown, before any battle could take the hero elsewhere.
    Until([&] { return barracks.RegularCapacity() > capacity; }, 25.0f);
    Until([&] { return hero().CurrentMoney() < barracks.CurrentCost(); }, 3.0f);
    if (!GetParam().buys) {
        EXPECT_EQ(barracks.RegularCapacity(), capacity);
        EXPECT_EQ(hero().CurrentMoney(), GetParam().money);
        return;
    }
    EXPECT_GT(barracks.RegularCapacity(), capacity);
    EXPECT_LT(hero().CurrentMoney(), barracks.CurrentCost()) << "it bought while it could";
    EXPECT_LE(hero().CurrentMoney(), GetParam().money - price);
    EXPECT_EQ(save.store().GetInt("CapacityMeleeSoldier"), barracks.RegularCapacity());
    Until([] { return false; }, 1.0f);
    EXPECT_FALSE(Object("Canvas/BarracksWindows/Barracks0").activeSelf()) << "and closed it";
}

INSTANTIATE_TEST_SUITE_P(Coins, AutoPlayerShopping,
                         ::testing::Values(ShoppingCase{"Plenty", 400, true},
                                           ShoppingCase{"TooFew", 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoPlayerArmy, FollowsTheExchangeTutorialsFingerInTheExchangersWindow) {
    Load({{"BuildMine", 1},
          {"BuildExchanger", 1},
          {"FirstOpenMine", 1},
          {"FirstOpenExchanger", 1},
          {"CurrentBuild", 2},
          {"TutorialFinger", 1},
          {"Resources", 30}});
    ASSERT_TRUE(Until([&] { return save.store().GetInt("TutorialFinger") == 2; }, 60.0f))
        << "the hero is at " << hero().transform().position().x << ", "
        << hero().transform().position().z;
    EXPECT_EQ(hero().CurrentResource(), 0);
    EXPECT_EQ(hero().CurrentMoney(), 7 * 30 / 5)
        << "the finger's exchange pays seven times the rate";
}

// Neither side has a barracks (the enemy's only one of wave 1 and the player's first are taken
// off the map), so the battle is quiet from its start and only the hero can take it on.
TEST_F(AutoPlayerArmy, JoinsABattleInWhichNobodyFallsAndShootsAtTheEnemyBase) {
    Load({});
    Until([] { return false; }, 0.1f);
    Object("EnemyBase/EnemyBuilding0").SetActive(false);
    Object("PlayerBase/Barracks0").SetActive(false);
    waves().StartTimerWave(false, 0.0f);
    ASSERT_TRUE(Until([&] { return waves().IsStartWave(); }, 31.0f));
    const auto& keep =
        *Object("EnemyBase/EnemyMainBuilding").GetComponent<CompleteBuildingController>();
    const int health = keep.HealthPoints();
    const auto nearKeep = [&] {
        return math::Distance(hero().transform().position(), keep.transform().position()) < 10.0f;
    };
    Until(nearKeep, 15.0f);
    EXPECT_FALSE(nearKeep()) << "a battle still young is left to the armies";
    EXPECT_TRUE(Until(nearKeep, 90.0f)) << "the hero went to the enemy's keep";
    EXPECT_TRUE(Until([&] { return keep.HealthPoints() < health; }, 20.0f)) << "and fired at it";
    EXPECT_FALSE(waves().IsStartTimer());
}

}  // namespace
}  // namespace stackfort
