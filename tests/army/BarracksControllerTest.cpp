/*
 * Checks how barracks train, replace and sell units by stepping a loaded battlefield and reading
 * its labels, save keys and unit lists. Player tests share a fixture: they may fill the save
 * first, then Open loads the field and shows the barracks, and TrainUntil watches for new units.
 * The derived fixtures differ only in the scene fields they pass in. Enemy tests build their own
 * scene because the wave's capacity must be set before the barracks is shown, and the last group
 * loads broken scene data and examines the errors.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "tests/army/ArmyTestScene.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// Wraps field overrides into a layout in which everything but the player barracks keeps its
// defaults.
ArmyTestLayout PlayerBarracks(Json overrides) {
    ArmyTestLayout layout;
    layout.playerBarracks = std::move(overrides);
    return layout;
}

// Loading waits for Open instead of the constructor, because a barracks takes its saved capacity
// and price when it starts and a test needs time to write them.
class Barracks : public ::testing::Test {
protected:
    explicit Barracks(const ArmyTestLayout& layout = {}) : layout_(layout) {}

    // Loads the field (after the test had its chance to prepare the save) and builds the
    // player barracks.
    void Open() {
        game.emplace(save.get(), layout_);
        // The barracks is still inactive in this frame, so the rest of the field gets going first.
        // Its own start then happens inside SetActive, and tests read the results without another
        // frame.
        game->Frames(1);
        game->Object("PlayerBarracks").SetActive(true);
    }
    BarracksController& barracks() { return game->playerBarracks(); }
    // Reads the wave controller's list, which a unit joins on its first frame; a unit trained this
    // very frame is not counted yet.
    std::vector<BotController*> Living() {
        return ArmyTestScene::Alive(game->waves().AllPlayerUnits());
    }
    // The units trained from now on, in order: a unit's template by its look (advert units are
    // tanks).
    std::vector<std::string> TrainUntil(size_t count, float limit) {
        std::vector<std::string> trained;
        // Starting from the present last unit leaves earlier ones out of the result.
        BotController* last = barracks().LastUnit();
        game->StepUntil(
            [&] {
                // A new unit is noticed by the pointer changing between frames, which is enough
                // because a barracks trains one at a time. The name comes from the copied
                // template, so an advert unit reads "Tank advert".
                if (barracks().LastUnit() != last) {
                    last = barracks().LastUnit();
                    trained.push_back(last->gameObject().name() +
                                      (last->IsADUnit() ? " advert" : ""));
                }
                return trained.size() >= count;
            },
            limit);
        // On a timeout the list is shorter than count, so callers compare its size or its
        // contents.
        return trained;
    }

    // Declared before the game so that it is destroyed after it: the scene holds a pointer to this
    // store.
    TempSave save;
    std::optional<ArmyTestScene> game;

private:
    ArmyTestLayout layout_;
};

// The kind is used twice, as the barracks' _typeBarracks and as the ending of its save keys, such
// as CapacityHummer and CostHummer.
struct FirstCase {
    std::string name;
    std::string kind;
    bool endsTutorial;
};

class FirstBarracks : public Barracks, public ::testing::WithParamInterface<FirstCase> {
protected:
    // The parameter is already set when gtest constructs the fixture, so it can shape the layout
    // here.
    FirstBarracks() : Barracks(PlayerBarracks({{"_typeBarracks", GetParam().kind}})) {}
};

TEST_P(FirstBarracks, WritesItsSceneCapacitiesEndsTheTutorialAndStartsTheWaveTimer) {
    const FirstCase& c = GetParam();
    Open();
    SaveStore& store = save.store();
    EXPECT_EQ(store.GetInt("Capacity" + c.kind), 2);
    EXPECT_EQ(store.GetInt("Capacity" + c.kind + "AD"), 0);
    // A zero could also come from a key that was never written, so the key itself is checked as
    // well.
    EXPECT_TRUE(store.HasKey("Capacity" + c.kind + "AD"));
    EXPECT_EQ(store.GetInt("Cost" + c.kind), 50);
    EXPECT_EQ(store.GetInt("TutorialEnd"), c.endsTutorial ? 1 : 0);
    EXPECT_EQ(game->Shown("Marker"), !c.endsTutorial) << "the guidance rests with the tutorial";
    EXPECT_TRUE(game->waves().IsStartTimer());
    EXPECT_TRUE(game->Shown("WaveWindow"));
    EXPECT_EQ(game->Text("Canvas/CountUnits"), "2");
    EXPECT_EQ(game->Text("BarracksWindow/Capacity"), "Total Number: 2");
    EXPECT_EQ(game->Text("BarracksWindow/Cost"), "50");
}

// Both kinds train the same templates; what differs is the save keys and that Soldier ends the
// tutorial while Hummer leaves it running.
INSTANTIATE_TEST_SUITE_P(Barracks, FirstBarracks,
                         ::testing::Values(FirstCase{"Soldier", "Soldier", true},
                                           FirstCase{"Hummer", "Hummer", false}),
                         [](const auto& info) { return info.param.name; });

// The saved numbers win over the scene's: 3 regular and 1 advert make 4 in total, where the scene
// would give 2, and the price is 75 instead of 50.
TEST_F(Barracks, ABarracksWithSavesTakesThemAndLeavesTheTutorialAlone) {
    save.store().SetInt("CapacitySoldier", 3);
    save.store().SetInt("CapacitySoldierAD", 1);
    save.store().SetInt("CostSoldier", 75);
    Open();
    EXPECT_EQ(barracks().CurrentCapacity(), 4);
    EXPECT_EQ(game->Text("BarracksWindow/Capacity"), "Total Number: 4");
    EXPECT_EQ(game->Text("BarracksWindow/Cost"), "75");
    EXPECT_FALSE(save.store().HasKey("TutorialEnd"));
    EXPECT_TRUE(game->Shown("Marker"));
}

// Three regular units and one advert unit, which together take all four of the PlayerPoints.
class MixedBarracks : public Barracks {
protected:
    MixedBarracks()
        : Barracks(PlayerBarracks(
              {{"currentCapacityUnitPlayer", 3}, {"currentCapacityUnitADPlayer", 1}})) {}
};

TEST_F(MixedBarracks, KeepsItsCapacityAliveRegularUnitsFirstThenTheAdvertUnit) {
    Open();
    // Four trainings of 1 second each fit well inside the limit of 6.
    EXPECT_EQ(TrainUntil(4, 6.0f),
              (std::vector<std::string>{"Soldier", "Soldier", "Soldier", "Tank advert"}));
    // Long enough for about three more trainings, so a barracks that ignored its capacity would
    // show it here.
    game->Seconds(3.0f);
    EXPECT_EQ(Living().size(), 4u) << "full: no fifth unit";
    EXPECT_FALSE(barracks().IsStartSpawn());
    EXPECT_EQ(barracks().CurrentCountAllUnit(), 4);
    EXPECT_EQ(barracks().CurrentCountRegularUnit(), 3);
    EXPECT_EQ(barracks().CurrentCountADUnit(), 1);
    EXPECT_EQ(game->hero().CurrentCountArmy(), 4);
    EXPECT_EQ(game->Text("Canvas/Army"), "4");
    // With nothing in training the timer image rests at full rather than empty.
    EXPECT_EQ(game->Get<UiImage>("Canvas/Timer").fillAmount(), 1.0f);
    for (BotController* unit : Living())
        EXPECT_EQ(unit->Barracks(), &barracks());
}

// Instant deaths are the wave's end and the defeat: the barracks still gets its point back.
TEST_F(MixedBarracks, AUnitDyingEvenInstantlyGivesItsPointBackAndIsReplaced) {
    Open();
    ASSERT_EQ(TrainUntil(4, 6.0f).size(), 4u);
    game->Seconds(3.0f);
    BotController& advert = *barracks().LastUnit();
    // The point is remembered before the death, to compare it later with the point given back.
    Transform* point = advert.PointBase();
    // With four units on four points none is free, so the one that returns is the only one
    // GetPoint can offer.
    const size_t free = game->points("PlayerPoints").FreeCount();
    // No frame passes between this call and the checks below, so the point, the army count and the
    // new training must all follow at once.
    advert.DieInstantly();
    EXPECT_EQ(game->points("PlayerPoints").FreeCount(), free + 1);
    EXPECT_EQ(&game->points("PlayerPoints").GetPoint(), point);
    EXPECT_EQ(game->hero().CurrentCountArmy(), 3);
    EXPECT_TRUE(barracks().IsStartSpawn());
    // Three regular units are still alive, so the gap is the advert unit's and a tank fills it.
    // The limit is one training of 1 second plus some slack.
    EXPECT_EQ(TrainUntil(1, 1.5f), std::vector<std::string>{"Tank advert"});
    // The replacement stands where the dead unit stood, which also shows that asking for the point
    // above did not take it.
    EXPECT_EQ(barracks().LastUnit()->PointBase(), point);
    EXPECT_EQ(game->hero().CurrentCountArmy(), 4);
}

TEST_F(Barracks, ADyingBackupUnitGivesItsPointToTheBackupPointsAndTrainsNothing) {
    Open();
    ASSERT_EQ(TrainUntil(2, 4.0f).size(), 2u);
    game->Seconds(1.5f);
    // The barracks must be full and idle first, so that any training seen later could only come
    // from the backup unit's death.
    ASSERT_FALSE(barracks().IsStartSpawn());

    PointsUnitsController& backup = game->points("PlayerBackupPoints");
    // The backup unit is made by hand, but with this barracks as its owner, so that its death is
    // reported there like that of a trained unit.
    GameObject& copy =
        game->scene().Instantiate(game->Object("Templates/Soldier"), {0, 0, -30}, math::Identity());
    BotController& unit = *copy.GetComponent<BotController>();
    unit.SetParametrs(&barracks(), &game->Object("PlayerMainPoint"),
                      &game->Object("EnemyMainPoint"), &game->Object("EnemyMainPoint"),
                      &game->waves());
    // The first flag marks the unit as a backup; units from Spawn and Place pass false here.
    unit.SetIndividualParametrs(TypeBarracks::Soldier, true, false, false);
    unit.SetPointBase(backup.GetPoint());
    // Registering the unit takes one of the two backup points, leaving one free.
    backup.AddUnit(unit);
    ASSERT_EQ(backup.FreeCount(), 1u);
    game->hero().SetCurrentCountArmy(3);  // the backup offer counts its units in
    game->Seconds(1.0f);

    // Far more than the soldier's 30 health, so a single hit kills.
    unit.GetDamage(1000);
    EXPECT_EQ(backup.FreeCount(), 2u);
    EXPECT_EQ(&backup.GetPoint(), &game->Object("PlayerBackupPoints/B1").transform());
    // Four points less the two living regular units leaves two, the same as before the death.
    EXPECT_EQ(game->points("PlayerPoints").FreeCount(), 2u) << "the regular points are untouched";
    EXPECT_FALSE(barracks().IsStartSpawn());
    EXPECT_EQ(barracks().CurrentCountAllUnit(), 2);
    EXPECT_EQ(game->hero().CurrentCountArmy(), 2);
}

// Slow training with room for ten units keeps the barracks busy from before the wave until well
// into it. The wave controller has to list this barracks for the wave to affect it.
class SlowBarracks : public Barracks {
protected:
    SlowBarracks()
        : Barracks([] {
              ArmyTestLayout layout = PlayerBarracks({{"cooldownSpawn", 4.0},
                                                      {"currentCapacityUnitPlayer", 10},
                                                      {"maximumCapacityUnitsPlayer", 10}});
              layout.waves = {{"barracksControllers", {"PlayerBarracks"}}};
              return layout;
          }()) {}
};

// The barracks starts the 30 s countdown itself; units come every 4 s, then every 8 s.
TEST_F(SlowBarracks, DuringAWaveAUnitTakesTwiceItsTrainingTime) {
    Open();
    // Units come at 4, 8 and so on up to 28 seconds, which are entries 0 to 6. Entry 7 starts at
    // 28 and is overtaken by the wave at 30, so its duration is mixed and is not checked. Entry 8
    // is the first trained wholly in the wave.
    std::vector<double> trainedAt;
    BotController* last = nullptr;
    game->StepUntil(
        [&] {
            if (barracks().LastUnit() != last) {
                last = barracks().LastUnit();
                trainedAt.push_back(game->Time());
            }
            return trainedAt.size() >= 10;
        },
        60.0f);
    // Must be an assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(trainedAt.size(), 10u);
    ASSERT_TRUE(game->waves().IsStartWave());
    EXPECT_NEAR(trainedAt[1] - trainedAt[0], 4.0, 0.05);
    // Entry 6 is the last one finished before the countdown ends, at about 28 seconds, so it still
    // takes the plain 4.
    EXPECT_NEAR(trainedAt[6] - trainedAt[5], 4.0, 0.05);
    EXPECT_NEAR(trainedAt[8] - trainedAt[7], 8.0, 0.05) << "trained entirely during the wave";
    EXPECT_EQ(barracks().MultiplierCooldown(), 2.0f);
}

// ---- Window and purchases ----

TEST_F(Barracks, TheFirstZoneEntryOpensNothingLaterOnesOpenAndLeavingCloses) {
    Open();
    barracks().ChangeBarracksWindow(true);
    EXPECT_FALSE(game->Shown("BarracksWindow"));
    EXPECT_EQ(save.store().GetInt("FirstOpenPlayerBarracks"), 0);
    // The stored value is 0, so the key's presence is what shows that the first entry was
    // recorded.
    EXPECT_TRUE(save.store().HasKey("FirstOpenPlayerBarracks"));
    barracks().ChangeBarracksWindow(false);
    // Upper starts hidden in the scene, so its staying hidden shows that this leave did nothing.
    EXPECT_FALSE(game->Shown("Canvas/Upper")) << "the first leave closes nothing either";

    barracks().ChangeBarracksWindow(true);
    EXPECT_TRUE(game->Shown("BarracksWindow"));
    // Hidden by hand, so that seeing it again proves that leaving the zone brought it back.
    game->Object("Marker").SetActive(false);
    barracks().ChangeBarracksWindow(false);
    EXPECT_FALSE(game->Shown("BarracksWindow"));
    EXPECT_TRUE(game->Shown("Marker"));
    EXPECT_TRUE(game->Shown("Canvas/Upper"));

    // Reset for the direct calls: OpenWindow and CloseWindow should work without a zone entry, and
    // here Upper must come back through CloseWindow.
    game->Object("Canvas/Upper").SetActive(false);
    barracks().OpenWindow();
    EXPECT_TRUE(game->Shown("BarracksWindow"));
    EXPECT_FALSE(game->Shown("Canvas/Upper"));
    barracks().CloseWindow();
    EXPECT_FALSE(game->Shown("BarracksWindow"));
    EXPECT_TRUE(game->Shown("Canvas/Upper"));
}

// From 120 the price of 50 leaves 70, the next price is 50 + 25 = 75, and the capacity goes from 2
// to 3. Labels and save keys are checked before any frame runs, so the purchase has to update them
// itself.
TEST_F(Barracks, APurchaseTakesTheMoneyRaisesThePriceAndTrainsOneMore) {
    save.store().SetInt("Money", 120);
    Open();
    ASSERT_EQ(TrainUntil(2, 4.0f).size(), 2u);
    // Lets the barracks fall idle, so that the next unit can only be due to the purchase.
    game->Seconds(1.5f);

    barracks().IncreaseUnits();
    EXPECT_EQ(game->hero().CurrentMoney(), 70);
    EXPECT_EQ(game->Text("Canvas/Money"), "70");
    EXPECT_EQ(save.store().GetInt("Money"), 70);
    EXPECT_EQ(barracks().CurrentCost(), 75);
    EXPECT_EQ(game->Text("BarracksWindow/Capacity"), "Total Number: 3");
    EXPECT_EQ(game->Text("BarracksWindow/Cost"), "75");
    EXPECT_EQ(game->Text("Canvas/CountUnits"), "3");
    EXPECT_EQ(save.store().GetInt("CapacitySoldier"), 3);
    EXPECT_EQ(save.store().GetInt("CostSoldier"), 75);
    EXPECT_EQ(TrainUntil(1, 1.5f), std::vector<std::string>{"Soldier"});
    game->Frames(1);  // a unit registers on its first frame
    EXPECT_EQ(Living().size(), 3u);

    barracks().IncreaseUnits();  // 70 is not enough for 75
    EXPECT_EQ(game->hero().CurrentMoney(), 70);
    EXPECT_EQ(barracks().RegularCapacity(), 3);
    EXPECT_EQ(save.store().GetInt("CostSoldier"), 75);
}

// Enabling starts the first training before the barracks' first frame; a purchase in that
// first training must not start a second one beside it.
TEST_F(Barracks, TrainsOneUnitAtATimeEvenWhenCapacityIsBoughtDuringItsFirstTraining) {
    save.store().SetInt("Money", 120);
    Open();
    // Training begins when the barracks is shown, so the unit times below are measured from this
    // moment.
    const double built = game->Time();
    game->Seconds(0.5f);
    // Half a second into a training of 1 second fills half of the timer image.
    EXPECT_NEAR(game->Get<UiImage>("Canvas/Timer").fillAmount(), 0.5f, 0.05f);
    // Bought halfway through the first unit's training, the moment at which a second training
    // could wrongly begin.
    barracks().IncreaseUnits();
    std::vector<double> trainedAt;
    BotController* last = nullptr;
    game->StepUntil(
        [&] {
            if (barracks().LastUnit() != last) {
                last = barracks().LastUnit();
                trainedAt.push_back(game->Time() - built);
            }
            // Never satisfied on purpose, so the full 4 seconds are watched and a surplus unit
            // would be recorded too.
            return false;
        },
        4.0f);
    // Capacity 2 plus the purchase gives three units, expected at about 1, 2 and 3 seconds. Two
    // trainings side by side would put one of them well off that rhythm.
    ASSERT_EQ(trainedAt.size(), 3u);
    for (size_t i = 0; i < trainedAt.size(); ++i)
        EXPECT_NEAR(trainedAt[i], 1.0 + static_cast<double>(i), 0.1) << "unit " << i;
}

// The price text also tells the test what a purchase does: MAX means the regular capacity must not
// grow.
struct MaxCase {
    std::string name;
    int regular;
    int advert;
    std::string costText;
    bool advertMax;
};

// The maxima stay at the scene's 4 regular and 2 advert units; the cases change only the starting
// capacities.
class BarracksMax : public Barracks, public ::testing::WithParamInterface<MaxCase> {
protected:
    BarracksMax()
        : Barracks(PlayerBarracks({{"currentCapacityUnitPlayer", GetParam().regular},
                                   {"currentCapacityUnitADPlayer", GetParam().advert}})) {}
};

TEST_P(BarracksMax, MaxReplacesThePriceAndTheAdvertLabelTakesThePricesPlaceWithoutItsIcon) {
    const MaxCase& c = GetParam();
    Open();
    EXPECT_EQ(game->Text("BarracksWindow/Cost"), c.costText);
    const auto& label = game->Get<RectTransform>("BarracksWindow/UnitAD");
    if (c.advertMax) {
        EXPECT_EQ(game->Text("BarracksWindow/UnitAD"), "MAX");
        // The label keeps neither of its own coordinates: from (40, 10) it moves to the middle, x
        // 0, at the price label's height of -25.
        EXPECT_EQ(label.anchoredPosition, glm::vec2(0, -25));
    } else {
        EXPECT_EQ(game->Text("BarracksWindow/UnitAD"), "");
        EXPECT_EQ(label.anchoredPosition, glm::vec2(40, 10));
    }
    EXPECT_EQ(game->Shown("BarracksWindow/IconAD"), !c.advertMax);

    // The hero is already running and holds its own amount, so it is set along with the save. With
    // 1000 at hand, only the maximum can refuse the purchase.
    save.store().SetInt("Money", 1000);
    game->hero().SetCurrentMoney(1000);
    const int regular = barracks().RegularCapacity();
    barracks().IncreaseUnits();
    EXPECT_EQ(barracks().RegularCapacity(), c.costText == "MAX" ? regular : regular + 1);
    barracks().IncreaseADUnits();
    // At the maximum the advert must not even be requested; below it one request goes out.
    EXPECT_EQ(game->ads.requests.size(), c.advertMax ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Barracks, BarracksMax,
                         ::testing::Values(MaxCase{"BelowBoth", 3, 1, "50", false},
                                           MaxCase{"RegularAtMaximum", 4, 1, "MAX", false},
                                           MaxCase{"AdvertAtMaximum", 2, 2, "50", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Barracks, AnAdvertUnitIsGrantedOnlyWhenItsAdvertCompletes) {
    Open();
    ASSERT_EQ(TrainUntil(2, 4.0f).size(), 2u);
    game->Seconds(1.5f);
    barracks().IncreaseADUnits();
    ASSERT_EQ(game->ads.requests.size(), 1u);
    EXPECT_EQ(game->ads.requests[0].placement, "unit_for_reward");
    // The advert ends without being completed. The 2 seconds that follow would be enough to train
    // a unit if one had been granted.
    game->ads.Complete(0, false);
    game->Seconds(2.0f);
    EXPECT_EQ(barracks().AdvertCapacity(), 0);
    EXPECT_EQ(save.store().GetInt("CapacitySoldierAD"), 0);
    EXPECT_EQ(Living().size(), 2u);
    // Other events may have been logged by now, so the check is that the latest one, if there is
    // one, is not the reward.
    EXPECT_TRUE(game->analytics.events.empty() ||
                game->analytics.events.back().name != "unit_for_reward");

    barracks().IncreaseADUnits();
    // The double keeps earlier requests, so the second advert has index 1.
    ASSERT_EQ(game->ads.requests.size(), 2u);
    game->ads.Complete(1, true);
    EXPECT_EQ(barracks().AdvertCapacity(), 1);
    EXPECT_EQ(save.store().GetInt("CapacitySoldierAD"), 1);
    EXPECT_EQ(game->Text("BarracksWindow/Capacity"), "Total Number: 3");
    ASSERT_FALSE(game->analytics.events.empty());
    const auto& event = game->analytics.events.back();
    EXPECT_EQ(event.name, "unit_for_reward");
    // The name sent is that of the advert unit's template, followed by the text (GameObject).
    EXPECT_EQ(event.parameters, (EventParameters{{"unit_name", std::string("Tank (GameObject)")}}));
    EXPECT_EQ(TrainUntil(1, 1.5f), std::vector<std::string>{"Tank advert"});
}

// ---- Enemy barracks ----

struct TableCase {
    int wave;
    int capacity;
};

// Does without the player fixture, since here the capacity has to be chosen while the barracks is
// still inactive.
class EnemyTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(EnemyTable, AWaveBeyondTheTableKeepsItsLastEntry) {
    TempSave save;
    ArmyTestScene game(save.get());
    game.Frames(1);
    BarracksController& barracks = game.enemyBarracks();
    barracks.SetCapacity(GetParam().wave);
    game.Object("EnemyBarracks").SetActive(true);
    EXPECT_EQ(barracks.CurrentCapacity(), GetParam().capacity);
    // Allows 1.2 seconds for a training of 1 second, plus half a second more: 5.3 seconds for a
    // capacity of 4.
    game.Seconds(1.2f * GetParam().capacity + 0.5f);
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllEnemyUnits()).size(),
              static_cast<size_t>(GetParam().capacity));
    // Time for about two more trainings, during which the count must not move.
    game.Seconds(2.0f);
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllEnemyUnits()).size(),
              static_cast<size_t>(GetParam().capacity));
    EXPECT_EQ(game.hero().CurrentCountArmy(), 0) << "enemy units are not the hero's army";
    // The enemy barracks is of kind Soldier too, so it could write the player's key by mistake.
    EXPECT_FALSE(save.store().HasKey("CapacitySoldier"));
    EXPECT_FALSE(game.waves().IsStartTimer()) << "only player barracks start the countdown";
}

// The table holds 2, 3 and 4. Waves 1 to 3 read it entry by entry, and wave 7 lies past its end.
INSTANTIATE_TEST_SUITE_P(Barracks, EnemyTable,
                         ::testing::Values(TableCase{1, 2}, TableCase{2, 3}, TableCase{3, 4},
                                           TableCase{7, 4}));

// The table may go down from one wave to the next: a barracks above its new capacity lets its
// units die out down to it.
TEST(EnemyBarracks, AboveALoweredCapacityItDoesNotReplaceItsDead) {
    TempSave save;
    ArmyTestScene game(save.get());
    game.Frames(1);
    BarracksController& barracks = game.enemyBarracks();
    // Wave 3 gives a capacity of 4, and 5.5 seconds are enough to train that many.
    barracks.SetCapacity(3);
    game.Object("EnemyBarracks").SetActive(true);
    game.Seconds(5.5f);
    auto living = ArmyTestScene::Alive(game.waves().AllEnemyUnits());
    ASSERT_EQ(living.size(), 4u);
    // Wave 1 lowers the capacity to 2 while four units are alive. One death leaves three, still
    // above the limit, so no training may start.
    barracks.SetCapacity(1);
    living[0]->GetDamage(1000);
    game.Seconds(3.0f);
    EXPECT_EQ(ArmyTestScene::Alive(game.waves().AllEnemyUnits()).size(), 3u);
    EXPECT_FALSE(barracks.IsStartSpawn());
}

// ---- Scene data ----

struct BarracksDataCase {
    std::string name;
    bool player;
    Json overrides;
    std::string field;
};

class BarracksData : public ::testing::TestWithParam<BarracksDataCase> {};

TEST_P(BarracksData, ABarracksThatCannotTrainIsALoadError) {
    const BarracksDataCase& c = GetParam();
    TempSave save;
    ArmyTestLayout layout;
    (c.player ? layout.playerBarracks : layout.enemyBarracks) = c.overrides;
    // The load is meant to fail, so the errors are kept for the checks below and not reported as
    // failures.
    ArmyTestScene game(save.get(), ArmyTestFile(layout), false);
    EXPECT_FALSE(game.loaded());
    // One bad field should give exactly one error, with no further ones following from it.
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_NE(game.errors()[0].find(c.field), std::string::npos) << game.errors()[0];
}

// A null or empty value reaches the barracks because the layout is merged over the defaults last.
// Templates/Boom does exist but has no BotController, so that case tests the kind of object and
// not a broken path.
INSTANTIATE_TEST_SUITE_P(
    Barracks, BarracksData,
    ::testing::Values(
        BarracksDataCase{"EnemyWithoutTable",
                         false,
                         {{"capacityUnitEnemy", Json::array()}},
                         "capacityUnitEnemy"},
        BarracksDataCase{
            "PlayerWithoutAdvertUnit", true, {{"unitPrefabAD", nullptr}}, "unitPrefabAD"},
        BarracksDataCase{
            "TemplateThatIsNoUnit", true, {{"unitPrefab", "Templates/Boom"}}, "unitPrefab"},
        BarracksDataCase{
            "NoPoints", false, {{"_pointsUnitsController", nullptr}}, "_pointsUnitsController"},
        BarracksDataCase{
            "NoWaveController", false, {{"_waveController", nullptr}}, "_waveController"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stackfort
