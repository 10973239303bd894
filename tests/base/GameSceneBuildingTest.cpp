// The game scene's completed buildings under fire, hit as an attacker hits them: the enemy's
// plain building pays the hero once, its main building wins the wave and comes back at the new
// wave's strength, the player's main building calls its defenders on every hit, and an upgrade
// without the coins asks for its advert.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "base/CompleteBuildingController.h"
#include "base/DestroyController.h"
#include "hero/PlayerController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiText.h"
#include "platform/view/BurstEffect.h"
#include "tests/services/ServiceDoubles.h"
#include "tests/waves/GameSceneFixture.h"
#include "ui/TextController.h"
#include "waves/WaveController.h"

namespace stackfort {
namespace {

// Runs the game's own scene with a fake advert service. Tests deal damage by calling the buildings
// directly, so no projectile has to fly, and read the results from the wave controller, the
// labels, the hero and the save.
class GameSceneBuildings : public GameSceneFixture {
protected:
    void SetUp() override {
        // The fake must be registered before the load, which is handed the registry. A fatal
        // failure of the scene check below keeps the test body from running on a null scene.
        services.Provide<AdService>(ads);
        LoadGame(5, &services);
        ASSERT_TRUE(scene);
        Frames(2);
    }
    CompleteBuildingController& building(std::string_view path) {
        return *Object(path).GetComponent<CompleteBuildingController>();
    }
    WaveController& waves() { return *Object("WaveController").GetComponent<WaveController>(); }
    std::string Label(std::string_view path) { return Object(path).GetComponent<UiText>()->text(); }
    // Live copies of a spawn template at the top of the scene.
    template <class T>
    std::vector<GameObject*> Copies() {
        std::vector<GameObject*> found;
        for (const auto& object : scene->objects()) {
            // Only active objects without a parent count, which leaves out inactive templates and
            // anything nested in a base or canvas. The pointers are good only until the next
            // frames, since the effects delete themselves.
            if (object->transform().parent() == nullptr && object->activeInHierarchy() &&
                object->GetComponent<T>())
                found.push_back(object.get());
        }
        return found;
    }
    // Hits of `damage` as a projectile deals them, until the building falls.
    int HitUntilFallen(CompleteBuildingController& target, int damage) {
        int hits = 0;
        // The loop relies on a fallen building switching itself off. The cap of 1000 ends it for a
        // building that never falls, and the hit count then gives the failure away.
        while (target.gameObject().activeSelf() && hits < 1000) {
            target.GetDamage(damage);
            ++hits;
        }
        return hits;
    }

    ServiceRegistry services;
    FakeAds ads;
};

// 100 health takes four hits of 30: 70, 40, 10, and then the label stops at 0 instead of -20. The
// reward belongs to the fall and not to hits, so the extra shot must leave both the coins and the
// save at ten more than before.
TEST_F(GameSceneBuildings, AnEnemyPlainBuildingExplodesAndPaysTheHeroTenCoinsOnce) {
    CompleteBuildingController& target = building("EnemyBase/EnemyBuilding0");
    ASSERT_TRUE(target.gameObject().activeSelf());
    EXPECT_EQ(target.Health(), waves().EnemyBuildingsHealth()) << "the wave sets its health";
    EXPECT_EQ(target.Health(), 100);
    EXPECT_EQ(Label("EnemyBase/EnemyBuilding0/HealthBar/Bar/Value"), "100");
    const int money = hero().CurrentMoney();

    EXPECT_EQ(HitUntilFallen(target, 30), 4);
    EXPECT_EQ(Label("EnemyBase/EnemyBuilding0/HealthBar/Bar/Value"), "0");
    target.GetDamage(30);  // a shot still in the air lands on the ruin
    EXPECT_EQ(hero().CurrentMoney(), money + CompleteBuildingController::kDestructionReward);
    EXPECT_EQ(save.store().GetInt("Money"), money + 10);

    // Exactly one explosion, although five hits were dealt: neither the hits before the fall nor
    // the one on the ruin may leave an effect.
    const auto explosions = Copies<DestroyController>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_NE(explosions.front()->GetComponent<BurstEffect>(), nullptr);
    const auto texts = Copies<TextController>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front()->GetComponentInChildren<UiText>(true)->text(), "+10 <sprite=0>");

    // Both effects have to be gone after 1.2 seconds; a copy left behind would stay in the scene
    // for each building destroyed.
    Frames(static_cast<int>(1.2f / kFrame));
    EXPECT_TRUE(Copies<DestroyController>().empty()) << "the effect removes itself";
    EXPECT_TRUE(Copies<TextController>().empty()) << "the text removes itself";
}

// Four hits of 25 bring the building down, and each raises the enemy's defence count by one. The
// fall moves the wave from 1 to 2 at once and saves it, while the base itself returns only later.
TEST_F(GameSceneBuildings, TheEnemyMainBuildingWinsTheWaveAndComesBackStronger) {
    CompleteBuildingController& target = building("EnemyBase/EnemyMainBuilding");
    const int money = hero().CurrentMoney();
    HitUntilFallen(target, 25);
    EXPECT_EQ(hero().CurrentMoney(), money) << "a main building pays nothing";
    EXPECT_EQ(waves().DefenceCalls(TypeBuildings::Enemy), 4) << "every hit, the last included";
    EXPECT_EQ(waves().NumberWave(), 2);
    EXPECT_EQ(save.store().GetInt("NumberWave"), 2);
    EXPECT_EQ(Copies<DestroyController>().size(), 1u);

    // The restored base takes the new wave's health, 110 in place of 100. The plain building was
    // never hit here, yet it gets the same raise, so the strength is set for the whole base and
    // not just for what fell.
    Frames(static_cast<int>(5.2f / kFrame));
    EXPECT_TRUE(target.gameObject().activeSelf()) << "the base is restored after a win";
    EXPECT_EQ(target.HealthPoints(), 110);
    EXPECT_EQ(building("EnemyBase/EnemyBuilding0").Health(), 110);
}

// The defence calls are counted per side, so hits on the player's building must leave the enemy's
// count at 0. Losing this building also takes the hero's health to 0 and brings its site back to
// be built again.
TEST_F(GameSceneBuildings, EveryHitOnThePlayersMainBuildingCallsItsDefendersAndItsFallKills) {
    CompleteBuildingController& main = building("PlayerBase/MainBuilding");
    const int hits = HitUntilFallen(main, 100);
    EXPECT_EQ(hits, 5);
    EXPECT_EQ(waves().DefenceCalls(TypeBuildings::Player), hits);
    EXPECT_EQ(waves().DefenceCalls(TypeBuildings::Enemy), 0);
    EXPECT_EQ(hero().HealthPoints(), 0) << "the killing blow";
    EXPECT_TRUE(Object("PlayerBase/Sites/BuildMainBuilding").activeSelf());
}

// `adverts` is the number of requests expected, and `advertSucceeds` matters only when that is not
// 0. `levels`, `cost` and `moneyAfter` are the state once any advert has ended.
struct PurchaseCase {
    const char* name;
    int money;
    bool advertSucceeds;
    size_t adverts;
    int levels;
    int cost;
    int moneyAfter;
};

class Purchases : public GameSceneBuildings, public ::testing::WithParamInterface<PurchaseCase> {};

// The price starts at 50 and is passed as a variable, because a paid upgrade writes the raised
// price back: 50 + 25 = 75. The hero's coins decide between paying and asking for the advert.
TEST_P(Purchases, PayWhenTheHeroCanAndWatchOtherwise) {
    const PurchaseCase& c = GetParam();
    CompleteBuildingController& mine = building("PlayerBase/Mine");
    hero().SetCurrentMoney(c.money);
    hero().UpdateText();
    int cost = 50;
    int levels = 0;
    // With an advert this callback runs during the completion, after the purchase call has
    // returned, so the counter it captures by reference has to live until then.
    mine.BuyUpgrade(cost, 25, "upgrade_mine", [&levels] { ++levels; });
    // Fatal on purpose: the lines below index the first request, which must not happen on an empty
    // list.
    ASSERT_EQ(ads.requests.size(), c.adverts);
    if (c.adverts > 0) {
        EXPECT_EQ(ads.requests[0].placement, "upgrade_mine");
        EXPECT_EQ(levels, 0) << "nothing is granted before the advert ends";
        ads.Complete(0, c.advertSucceeds);
    }
    Frames(1);
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(cost, c.cost);
    EXPECT_EQ(hero().CurrentMoney(), c.moneyAfter);
    EXPECT_EQ(save.store().GetInt("Money"), c.moneyAfter);
}

// Coins equal to the price are enough: 50 - 50 = 0, while 49 already leads to the advert. A
// watched upgrade grants the level but leaves both the price at 50 and the coins at 49, and a
// failed advert changes nothing at all.
INSTANTIATE_TEST_SUITE_P(Upgrades, Purchases,
                         ::testing::Values(PurchaseCase{"Paid", 80, false, 0, 1, 75, 30},
                                           PurchaseCase{"PaidExactly", 50, false, 0, 1, 75, 0},
                                           PurchaseCase{"Watched", 49, true, 1, 1, 50, 49},
                                           PurchaseCase{"AdvertFailed", 20, false, 1, 0, 50, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stackfort
