/*
 * Checks the hero's health, armour, modes, money and saved progress inside a whole game test
 * scene. A test may first write save values, then calls Load, which builds the scene and runs one
 * frame, then acts on the controller and reads the result from its getters, from the shown objects
 * and interface texts, and from the save store. Load must come before the other helpers, because
 * the game pointer is empty until then. Defeat is checked about two seconds of game time after the
 * death, by the lose window and a time scale of 0.
 */
#include <gtest/gtest.h>

#include "platform/store/SaveStore.h"
#include "tests/progress/TempSave.h"
#include "tests/waves/GameTestScene.h"

namespace stackfort {
namespace {

class Hero : public ::testing::Test {
protected:
    // Saved values go in before the scene loads, as a previous session would have left them.
    void Load(const std::function<void(SaveStore&)>& before = {}, GameTestLayout layout = {}) {
        // An empty function means a fresh save, so a plain Load() skips this step.
        if (before) before(save.store());
        game = std::make_unique<GameTestScene>(save.get(), layout);
        game->Frames(1);
    }
    PlayerController& hero() { return game->hero(); }
    bool Shown(std::string_view path) { return game->Shown(path); }
    // Counts objects of this name that have no parent. Effects and floating texts are spawned at
    // the root, so an object of the same name below another one does not add to the count.
    size_t CopiesOf(std::string_view name) {
        size_t count = 0;
        // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
        for (const auto& object : game->scene().objects())
            count += object->name() == name && object->transform().parent() == nullptr;
        return count;
    }

    // Declared before game, which receives save.get(), so the scene is destroyed first and never
    // outlives its store.
    TempSave save;
    std::unique_ptr<GameTestScene> game;
};

// The armour value goes into the save before loading; lost is the health expected to be missing
// from 100 after one hit.
struct DamageCase {
    float resistance;
    int damage;
    int lost;
};

class HeroArmour : public Hero, public ::testing::WithParamInterface<DamageCase> {};

// The quotient is cut, not rounded: 10 / 1.5 is 6.67 and costs 6, 7 / 2 costs 3, and 1 / 1.5 costs
// nothing, so a weak hit can leave the health unchanged. The text and the bar must show the same
// result as the getter.
TEST_P(HeroArmour, DamageIsDividedByTheArmourAndTruncated) {
    const DamageCase c = GetParam();
    Load([&](SaveStore& store) { store.SetFloat("DamageResistance", c.resistance); });
    // Holds for the 0 case too: the getter reports the saved 0 unchanged, and only the damage
    // calculation treats it as no armour.
    EXPECT_FLOAT_EQ(hero().DamageResistance(), c.resistance);
    hero().GetDamage(c.damage);
    EXPECT_EQ(hero().HealthPoints(), 100 - c.lost);
    EXPECT_EQ(game->Text("Canvas/HealthText"), std::to_string(100 - c.lost));
    EXPECT_FLOAT_EQ(game->Slider("Canvas/HealthBar").value(), 100.0f - c.lost);
}

INSTANTIATE_TEST_SUITE_P(Hits, HeroArmour,
                         ::testing::Values(DamageCase{1.5f, 10, 6}, DamageCase{1.0f, 10, 10},
                                           DamageCase{1.5f, 1, 0}, DamageCase{2.0f, 7, 3},
                                           DamageCase{3.0f, 99, 33},
                                           // Armour at 0 (a corrupt save) is no armour.
                                           DamageCase{0.0f, 10, 10}));

// The two modes exclude each other: pickaxe mode shows the pickaxe and the inventory, weapon mode
// the weapon and its trajectory. The health bar is separate from them in appearing at the first
// hit, but entering pickaxe mode hides it.
TEST_F(Hero, StartsInPickaxeModeAndTheFirstHitRevealsTheHealthBar) {
    Load();
    EXPECT_TRUE(Shown("Hero/Pickaxe"));
    EXPECT_TRUE(Shown("Hero/Inventory"));
    EXPECT_FALSE(Shown("Hero/Weapon"));
    EXPECT_FALSE(Shown("Canvas/HealthBar"));
    EXPECT_EQ(hero().HealthPoints(), 100);
    EXPECT_EQ(game->Slider("Canvas/HealthBar").maxValue(), 100.0f);

    hero().GetDamage(5);
    EXPECT_TRUE(Shown("Canvas/HealthBar"));
    hero().EnableWeapons();
    EXPECT_TRUE(Shown("Hero/Weapon"));
    EXPECT_TRUE(Shown("Hero/Trajectory"));
    EXPECT_FALSE(Shown("Hero/Pickaxe"));
    EXPECT_FALSE(Shown("Hero/Inventory"));
    hero().EnablePickaxe();
    EXPECT_FALSE(Shown("Canvas/HealthBar")) << "hidden again at the next pickaxe mode";
}

// 250 damage against 100 health would leave -150; death replaces that with 0.
TEST_F(Hero, AnOverkillKillsOnceAndReportsTheDefeat) {
    Load();
    hero().GetDamage(250);
    EXPECT_TRUE(hero().IsDie());
    EXPECT_EQ(hero().HealthPoints(), 0) << "death sets the health to 0";
    EXPECT_FALSE(Shown("Canvas")) << "the upper interface layer hides";
    EXPECT_FALSE(Shown("Hero/Shadow"));
    EXPECT_FALSE(Shown("Canvas/HealthBar"));
    game->Seconds(2.1f);
    EXPECT_TRUE(Shown("LoseWindow"));
    EXPECT_EQ(game->scene().time().timeScale, 0.0f);
}

TEST_F(Hero, DamageWhileDeadLowersHealthButNeverReportsASecondDefeat) {
    Load();
    hero().GetDamage(100);
    game->Seconds(1.0f);
    hero().GetDamage(30);
    // Death left the health at 0 and the later hit is subtracted in full, so the getter and the
    // text go to -30 while the slider stops at its lower end.
    EXPECT_EQ(hero().HealthPoints(), -30);
    EXPECT_EQ(game->Text("Canvas/HealthText"), "-30");
    EXPECT_EQ(game->Slider("Canvas/HealthBar").value(), 0.0f) << "the bar rests at its minimum";
    // 1.0 s before the second hit and 1.1 s after it make the same 2.1 s as for a single kill, so
    // the extra hit must not postpone the defeat.
    game->Seconds(1.1f);
    ASSERT_EQ(game->scene().time().timeScale, 0.0f);
    // The first defeat is undone by hand. A second one would show itself in the next 3 s by
    // freezing time or bringing the window back.
    game->scene().time().timeScale = 1.0f;
    game->Object("LoseWindow").SetActive(false);
    game->Seconds(3.0f);
    EXPECT_EQ(game->scene().time().timeScale, 1.0f);
    EXPECT_FALSE(Shown("LoseWindow"));
}

// While worn, the exoskeleton takes the killing blow in the hero's place. Emptying it ends the
// ride, swaps the attack trigger back for the shot trigger and returns the hero to pickaxe mode
// with health untouched.
TEST_F(Hero, TheKillingBlowWhileInTheExoskeletonOnlyDestroysTheExoskeleton) {
    Load();
    hero().MergeExosceleton(300);
    EXPECT_TRUE(hero().IsEquipExosceleton());
    EXPECT_TRUE(Shown("Canvas/ExoBar"));
    EXPECT_TRUE(Shown("Hero/TriggerAttack"));
    EXPECT_FALSE(Shown("Hero/TriggerShot"));
    EXPECT_FALSE(Shown("Hero/Pickaxe"));

    game->waves().KillPlayer();
    EXPECT_EQ(hero().HealthPoints(), 100);
    EXPECT_FALSE(hero().IsDie());
    EXPECT_FALSE(hero().IsEquipExosceleton()) << "the emptied exoskeleton is left";
    EXPECT_FALSE(Shown("Canvas/ExoBar"));
    EXPECT_FALSE(Shown("Hero/TriggerAttack"));
    EXPECT_TRUE(Shown("Hero/TriggerShot"));
    EXPECT_TRUE(Shown("Hero/Pickaxe"));
    EXPECT_TRUE(Shown("Hero/Trail"));
    // Longer than the 2.1 s after which a real death has shown the window, so a defeat started by
    // the blow would be visible by now.
    game->Seconds(3.0f);
    EXPECT_FALSE(Shown("LoseWindow"));
}

TEST_F(Hero, ExoskeletonHitsIgnoreArmourAndLeaveTheHeroUntouched) {
    Load([](SaveStore& store) { store.SetFloat("DamageResistance", 2.0f); });
    hero().MergeExosceleton(300);
    hero().GetDamage(100);
    // 300 - 100 gives 200; had the armour of 2 counted, the bar would stand at 250.
    EXPECT_EQ(game->Slider("Canvas/ExoBar").value(), 200.0f);
    EXPECT_EQ(hero().HealthPoints(), 100);
    hero().EnableWeapons();
    EXPECT_FALSE(Shown("Hero/Weapon")) << "no mode switch while worn";
}

// An empty exoskeleton bar alone must not be read as a ride that just ended. If the hit triggered
// the leaving step, the hero would be put back into pickaxe mode and lose the weapon chosen here.
TEST_F(Hero, AHitWithoutTheExoskeletonNeverTakesTheHeroOutOfOne) {
    Load();
    game->Slider("Canvas/ExoBar").SetValue(0.0f);  // left empty by an earlier ride
    hero().EnableWeapons();
    hero().GetDamage(5);
    EXPECT_FALSE(Shown("Hero/Pickaxe"));
    EXPECT_TRUE(Shown("Hero/Weapon"));
}

// The maximum goes from 100 to 120 and is saved, and Revive fills up to that value. Revive also
// has to undo what death changed: the kinematic body, the disabled collider, and the hidden
// interface and shadow.
TEST_F(Hero, ReviveRestoresTheSavedHealthNotTheHealthBeforeDeath) {
    Load();
    hero().IncreaseHealth(20);
    EXPECT_EQ(save.store().GetInt("Health"), 120);
    EXPECT_EQ(hero().HealthPoints(), 120) << "raising the maximum heals fully";
    EXPECT_EQ(game->Slider("Canvas/HealthBar").maxValue(), 120.0f);
    hero().GetDamage(500);
    ASSERT_TRUE(hero().IsDie());

    EXPECT_TRUE(game->Object("Hero").GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(game->Object("Hero").GetComponent<CapsuleCollider>()->enabled());

    hero().Revive();
    EXPECT_FALSE(hero().IsDie());
    EXPECT_FALSE(game->Object("Hero").GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(game->Object("Hero").GetComponent<CapsuleCollider>()->enabled());
    EXPECT_EQ(hero().HealthPoints(), 120);
    EXPECT_EQ(game->Text("Canvas/HealthText"), "120");
    EXPECT_TRUE(Shown("Canvas"));
    EXPECT_TRUE(Shown("Hero/Shadow"));
    EXPECT_TRUE(Shown("Canvas/HealthBar"));
    EXPECT_FALSE(Shown("Hero/Inventory")) << "the stack stays hidden until the next pickaxe mode";
    // One more hit shows that a revived hero takes damage again: 120 - 10 is 110.
    hero().GetDamage(10);
    EXPECT_EQ(hero().HealthPoints(), 110);
}

TEST_F(Hero, RecoveryHealsToTheMaximumWithoutChangingIt) {
    Load();
    hero().GetDamage(40);
    hero().RecoveryHealth();
    EXPECT_EQ(hero().HealthPoints(), 100);
    EXPECT_EQ(game->Text("Canvas/HealthText"), "100");
    // The saved Health is the maximum, not the current value, so neither the hit nor the healing
    // may alter it.
    EXPECT_EQ(save.store().GetInt("Health"), 100);
}

TEST_F(Hero, CoinsShowAFloatingTextAndEveryRefreshSavesMoneyAndResources) {
    Load([](SaveStore& store) {
        store.SetInt("Money", 10);
        store.SetInt("Resources", 7);
    });
    EXPECT_EQ(game->Text("Canvas/Money"), "10");
    EXPECT_EQ(game->Text("Canvas/Resources"), "7");
    // 10 saved coins plus 25 make 35. Resources are not touched by the call but must still be in
    // the save afterwards.
    hero().GetCoins(25);
    EXPECT_EQ(hero().CurrentMoney(), 35);
    EXPECT_EQ(game->Text("Canvas/Money"), "35");
    EXPECT_EQ(save.store().GetInt("Money"), 35);
    EXPECT_EQ(save.store().GetInt("Resources"), 7);

    ASSERT_EQ(CopiesOf("CoinText"), 1u);
    GameObject* copy = nullptr;
    // Uses the same test as CopiesOf, which has just found exactly one match, so copy cannot stay
    // null. The scene keeps ownership of the object.
    for (const auto& object : game->scene().objects()) {
        if (object->name() == "CoinText" && object->transform().parent() == nullptr)
            copy = object.get();
    }
    EXPECT_EQ(copy->GetComponentInChildren<UiText>(true)->text(), "+25 <sprite=0>");
    const glm::vec3 place = game->Object("Hero/TextPlace").transform().position();
    EXPECT_NEAR(copy->transform().position().x, place.x, 1e-4f);
    EXPECT_NEAR(copy->transform().position().y, place.y, 1e-4f);
    EXPECT_NEAR(copy->transform().eulerAngles().x, 30.0f, 1e-3f);

    hero().SetCurrentMoney(5);  // a building takes its price directly
    hero().SetCurrentCountArmy(3);
    // The setters only change the values; this call draws the counters and writes the money to the
    // save. The army count is drawn but has no key of its own.
    hero().UpdateText();
    EXPECT_EQ(save.store().GetInt("Money"), 5);
    EXPECT_EQ(game->Text("Canvas/Army"), "3");
    EXPECT_FALSE(save.store().HasKey("CurrentCountArmy"));
}

TEST_F(Hero, ExchangeEmptiesTheCarriedCountButLeavesTheCoinsToTheExchanger) {
    Load([](SaveStore& store) {
        store.SetInt("Money", 10);
        store.SetInt("Resources", 7);
    });
    EXPECT_EQ(hero().CurrentResource(), 7);
    hero().SetCurrentMoney(80);  // the exchanger pays first
    // The 70 coins are already part of the 80 set above. Adding them here again would give 150, so
    // the argument may feed only the floating text while the carried resources drop to 0.
    hero().ChangeResource(70);
    EXPECT_EQ(hero().CurrentResource(), 0);
    EXPECT_EQ(hero().CurrentMoney(), 80);
    EXPECT_EQ(game->Text("Canvas/Resources"), "0");
    EXPECT_EQ(game->Text("Canvas/Money"), "80");
    EXPECT_EQ(save.store().GetInt("Resources"), 0);
    EXPECT_EQ(save.store().GetInt("Money"), 80);
    EXPECT_EQ(CopiesOf("CoinText"), 1u);
}

// Three looks mean stages 0 to 2. The third call finds the last stage reached and leaves it at 2,
// yet still spawns its effect, hence three copies after two real advances. Armour and weapon
// stages advance separately.
TEST_F(Hero, ArmourLooksGrowToTheLastStageAndHideTheHair) {
    Load();
    EXPECT_TRUE(Shown("Hero/Armour0"));
    EXPECT_TRUE(Shown("Hero/Hair0")) << "stage 0 leaves the hair to the skin";
    hero().ChangeProgressionArmor();
    EXPECT_EQ(hero().StageProgressionArmour(), 1);
    EXPECT_FALSE(Shown("Hero/Armour0"));
    EXPECT_TRUE(Shown("Hero/Armour1"));
    EXPECT_TRUE(Shown("Hero/Helmet1"));
    EXPECT_TRUE(Shown("Hero/Pads1"));
    EXPECT_FALSE(Shown("Hero/Hair0"));
    EXPECT_FALSE(Shown("Hero/Hair1"));
    EXPECT_EQ(save.store().GetInt("StageProgressionArmour"), 1);

    hero().ChangeProgressionArmor();
    hero().ChangeProgressionArmor();  // already at the last of three
    EXPECT_EQ(hero().StageProgressionArmour(), 2);
    EXPECT_TRUE(Shown("Hero/Armour2"));
    EXPECT_EQ(save.store().GetInt("StageProgressionArmour"), 2);
    EXPECT_EQ(CopiesOf("LevelUp"), 3u) << "every upgrade shows the levelling effect";
    EXPECT_TRUE(Shown("Hero/Gun0")) << "the weapon look follows its own stage";
}

TEST_F(Hero, TheLevellingEffectKeepsItsOwnHeightUnderTheHero) {
    Load();
    hero().ChangeProgressionDamage();
    EXPECT_EQ(hero().StageProgressionDamage(), 1);
    EXPECT_TRUE(Shown("Hero/Gun1"));
    EXPECT_FALSE(Shown("Hero/Gun0"));
    EXPECT_EQ(save.store().GetInt("StageProgressionDamage"), 1);
    for (const auto& object : game->scene().objects()) {
        // Only parentless objects are measured, which are the spawned effects.
        if (object->name() != "LevelUp" || object->transform().parent() != nullptr) continue;
        const glm::vec3 at = object->transform().position();
        EXPECT_NEAR(at.x, 3.0f, 1e-4f);
        EXPECT_NEAR(at.y, 1.5f, 1e-4f);
        EXPECT_NEAR(at.z, -4.0f, 1e-4f);
    }
}

// The saved stages alone must set the looks, with no upgrade call, and a stage above 0 hides the
// hair just as it does after an upgrade.
TEST_F(Hero, SavedLookStagesAreShownOnLoad) {
    Load([](SaveStore& store) {
        store.SetInt("StageProgressionArmour", 2);
        store.SetInt("StageProgressionDamage", 1);
    });
    EXPECT_TRUE(Shown("Hero/Armour2"));
    EXPECT_FALSE(Shown("Hero/Armour0"));
    EXPECT_TRUE(Shown("Hero/Gun1"));
    EXPECT_FALSE(Shown("Hero/Hair0"));
}

// Stage 9 matches none of the three looks, so none is shown. The next upgrade must bring the value
// back to the last valid stage, 2, and not count on to 10.
TEST_F(Hero, ASavedStageBeyondTheLooksShowsNoneAndDoesNotCrash) {
    Load([](SaveStore& store) { store.SetInt("StageProgressionArmour", 9); });
    EXPECT_FALSE(Shown("Hero/Armour0"));
    EXPECT_FALSE(Shown("Hero/Armour2"));
    hero().ChangeProgressionArmor();
    EXPECT_EQ(hero().StageProgressionArmour(), 2);
    EXPECT_TRUE(Shown("Hero/Armour2"));
}

}  // namespace
}  // namespace stackfort
