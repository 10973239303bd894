/*
 * Checks the names under which progress is saved and how typed keys reach the store. Keys are
 * either fixed or composed by a family's For from a name, a barracks type or a number; Progress
 * then reads and writes them in a SaveStore. The tests look at the store by literal name as well,
 * because a changed name would lose the values of existing saves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/store/SaveStore.h"
#include "progress/Keys.h"
#include "progress/Progress.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

TEST(Keys, EveryKeyAndFamilyIsListedOnceWithAnOwner) {
    std::set<std::string_view> patterns;
    for (const KeyEntry& entry : keys::kAll) {
        EXPECT_TRUE(patterns.insert(entry.pattern).second) << entry.pattern << " listed twice";
        EXPECT_FALSE(entry.owner.empty()) << entry.pattern << " has no owner";
    }
}

TEST(Keys, FamiliesComposeTheirNames) {
    struct Case {
        ComposedKey<int> key;
        std::string expected;
    };
    // A family may put text before the part, after it, or on both sides, as CapacityAD does:
    // "Capacity" + "Helicopter" + "AD". SiteState adds nothing, so the site's own name is the key.
    const Case cases[] = {
        {keys::HealthBuilding.For("Barracks2"), "HealthBarracks2"},
        {keys::SiteState.For("BuildBarracks1"), "BuildBarracks1"},
        {keys::SiteDelivered.For("BuildBarracks1"), "currentResourceBuildBarracks1"},
        {keys::Capacity.For(TypeBarracks::Soldier), "CapacitySoldier"},
        {keys::CapacityAD.For(TypeBarracks::Helicopter), "CapacityHelicopterAD"},
        {keys::Cost.For(TypeBarracks::Tank), "CostTank"},
        {keys::Cost.For(TypeBarracks::MeleeSoldier), "CostMeleeSoldier"},
        {keys::UnlockedSkin.For(0), "UnlockedSkin0"},
        {keys::UnlockedSkin.For(3), "UnlockedSkin3"},
        {keys::TurretCurrentDistance.For("Turret1"), "CurrentDistanceTurret1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key.name, c.expected);
}

TEST(Keys, FloatKeysAreStoredAsFloats) {
    TempSave save;
    const Progress progress(save.get());
    // Set works on a const Progress because the value goes to the store, not into the object.
    progress.Set(keys::DamageResistance, 1.5f);
    EXPECT_FLOAT_EQ(save.store().GetFloat("DamageResistance"), 1.5f);
    // An int read of a float value is 0: the key's type is part of its meaning.
    EXPECT_EQ(save.store().GetInt("DamageResistance"), 0);
    EXPECT_FLOAT_EQ(progress.Get(keys::DamageResistance), 1.5f);
}

TEST(Keys, ComposedKeysReachTheStoreUnderTheirWholeName) {
    TempSave save;
    const Progress progress(save.get());
    progress.Set(keys::Capacity.For(TypeBarracks::Sniper), 4);
    EXPECT_EQ(save.store().GetInt("CapacitySniper"), 4);
    EXPECT_TRUE(progress.Has(keys::Capacity.For(TypeBarracks::Sniper)));
    EXPECT_FALSE(progress.Has(keys::Capacity.For(TypeBarracks::Tank)));
    // The mine's "Capacity" is its own key, not a member of the barracks family.
    EXPECT_FALSE(progress.Has(keys::MineCapacity));
}

TEST(Progress, WithoutAStoreEveryKeyIsAbsentAndWritesGoNowhere) {
    // A null store is a valid state: reads give the type's zero and a write leaves nothing behind
    // to read.
    const Progress progress(nullptr);
    progress.Set(keys::NumberWave, 5);
    progress.Set(keys::DamageResistance, 2.0f);
    EXPECT_FALSE(progress.Has(keys::NumberWave));
    EXPECT_EQ(progress.Get(keys::NumberWave), 0);
    EXPECT_EQ(progress.Get(keys::DamageResistance), 0.0f);
}

}  // namespace
}  // namespace stackfort
