/*
 * Swings a swordsman's sword at units, a building, the hero and scenery, and checks the delayed
 * blow through health and the damage texts it puts up. The Weapon fixture places the swordsman,
 * and tests call Attack on his sword directly, then step time past the delay before looking.
 * WeaponTarget reuses that fixture to run one swing against several kinds of target.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// The damage texts in play, newest last.
std::vector<GameObject*> DamageTexts(Scene& scene) {
    std::vector<GameObject*> texts;
    for (const auto& object : scene.objects()) {
        // Texts share their template's name, so the activity test is what keeps an inactive
        // template out of the count.
        if (object->name() == "DamageText" && object->activeInHierarchy())
            texts.push_back(object.get());
    }
    return texts;
}

std::string Label(GameObject& text) {
    return text.transform().Find("Label")->gameObject().GetComponent<UiText>()->text();
}

class Weapon : public ::testing::Test {
protected:
    Weapon() : game(save.get()) {
        game.Frames(1);
        // Placed after the scene's first frame and given one more of his own, so the sword is
        // ready before a test swings it.
        swordsman = &game.Place("Swordsman", {0, 0, 0});
        game.Frames(1);
    }
    WeaponController& sword() { return game.Get<WeaponController>("Swordsman/Sword"); }

    TempSave save;
    ArmyTestScene game;
    BotController* swordsman = nullptr;
};

TEST_F(Weapon, TheBlowLandsAfterItsDelayWhereverTheTargetHasGone) {
    BotController& dummy = game.Place("Dummy", {1, 0, 0});
    game.Frames(1);
    sword().Attack(dummy.gameObject());
    sword().Attack(dummy.gameObject());  // two swings pending at once
    // Moves the dummy about 41.7 away with both swings pending. The blows must follow the object,
    // not the spot it stood on or the sword's reach.
    dummy.transform().SetPosition({30, 0, 30});
    // The delay is bracketed: nothing has landed at 0.25 seconds, and both blows have at 0.35.
    game.Seconds(0.25f);
    EXPECT_EQ(dummy.Health(), 1000);
    EXPECT_TRUE(DamageTexts(game.scene()).empty());
    game.Seconds(0.1f);
    // Each pending swing lands by itself: 1000 - 14 = 986, with a text of -7 for each and no
    // single text of -14.
    EXPECT_EQ(dummy.Health(), 1000 - 2 * 7);

    const auto texts = DamageTexts(game.scene());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Label(*texts[0]), "-7");
    const Transform& place = game.Object("Dummy/TextPlace").transform();
    EXPECT_LT(glm::distance(texts[0]->transform().position(), place.position()), 0.5f)
        << "over the target where it is now";
    EXPECT_LT(math::Angle(texts[0]->transform().rotation(), math::Euler(30, 0, 0)), 0.01f)
        << "the text place's pitch, no yaw";
}

struct TargetCase {
    std::string name;
    std::function<GameObject&(ArmyTestScene&)> target;
    std::function<int(ArmyTestScene&)> health;
    int before;
    bool text;
};

class WeaponTarget : public Weapon, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(WeaponTarget, DamagesAUnitABuildingOrTheHeroWithATextOverUnitsAndBuildingsOnly) {
    const TargetCase& c = GetParam();
    GameObject& target = c.target(game);
    game.Frames(2);
    sword().Attack(target);
    // Past the 0.35 seconds by which the test above sees its blows land. The building, for one,
    // then goes from 500 to 493.
    game.Seconds(0.4f);
    EXPECT_EQ(c.health(game), c.before - 7);
    EXPECT_EQ(DamageTexts(game.scene()).size(), c.text ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Weapon, WeaponTarget,
    ::testing::Values(
        TargetCase{"Unit",
                   [](ArmyTestScene& g) -> GameObject& {
                       return g.Place("Dummy", {1, 0, 0}).gameObject();
                   },
                   [](ArmyTestScene& g) { return g.Get<BotController>("Dummy").Health(); }, 1000,
                   true},
        TargetCase{"Building",
                   [](ArmyTestScene& g) -> GameObject& {
                       g.Object("EnemyTower").SetActive(true);
                       return g.Object("EnemyTower");
                   },
                   [](ArmyTestScene& g) {
                       return g.Get<CompleteBuildingController>("EnemyTower").HealthPoints();
                   },
                   500, true},
        TargetCase{"Hero", [](ArmyTestScene& g) -> GameObject& { return g.Object("Hero"); },
                   [](ArmyTestScene& g) { return g.hero().HealthPoints(); }, 100, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(Weapon, ATargetGoneBeforeTheBlowAndScenerySwungAtReceiveNothing) {
    BotController& dummy = game.Place("Dummy", {1, 0, 0});
    game.Frames(1);
    sword().Attack(dummy.gameObject());
    sword().Attack(game.Object("Ground"));
    // Destroyed while the blow is still pending, so the weapon has to find its target gone when
    // the delay ends. The ground stays in place but has no health to take.
    game.scene().Destroy(dummy.gameObject());
    game.Seconds(0.5f);
    EXPECT_TRUE(DamageTexts(game.scene()).empty());
    EXPECT_FALSE(swordsman->IsDie());
}

}  // namespace
}  // namespace stackfort
