/*
 * Checks how a group of fields is loaded from or first written to a save as one record. Each Field
 * call ties a key to a variable, and LoadOrCreate then either fills the variables and returns true
 * or writes their current values and returns false. The first key in the chain alone decides which
 * of the two happens.
 */
#include <gtest/gtest.h>

#include "platform/store/SaveStore.h"
#include "progress/SavedRecord.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// A mine-like record of four keys and a float record, as components keep them.
struct MineRecord {
    int capacity = 10;
    int perMinute = 30;
    int level = 1;
    int cost = 50;

    // Loading writes into these members, so the MineRecord must outlive the returned record.
    // MineCapacity has to stay first, since its presence stands for the whole record.
    SavedRecord Record(SaveStore* store) {
        SavedRecord record{Progress(store)};
        record.Field(keys::MineCapacity, capacity)
            .Field(keys::PerMinute, perMinute)
            .Field(keys::LevelMine, level)
            .Field(keys::CostMineLeveling, cost);
        return record;
    }
};

TEST(SavedRecord, FirstRunWritesEveryKeyFromTheCurrentValues) {
    TempSave save;
    MineRecord mine;
    EXPECT_FALSE(mine.Record(save.get()).LoadOrCreate());
    EXPECT_EQ(save.store().GetInt("Capacity"), 10);
    EXPECT_EQ(save.store().GetInt("PerMinute"), 30);
    EXPECT_EQ(save.store().GetInt("LevelMine"), 1);
    EXPECT_EQ(save.store().GetInt("CostMineLeveling"), 50);
}

TEST(SavedRecord, APresentRecordLoadsOverTheSceneValuesAfterARestart) {
    TempSave save;
    MineRecord first;
    first.Record(save.get()).LoadOrCreate();
    first.level = 3;
    first.cost = 120;
    first.Record(save.get()).Save();
    // Closing and reopening the store shows that the values were really saved and not just held by
    // the open store.
    save.Reopen();

    MineRecord second;  // fresh scene values
    EXPECT_TRUE(second.Record(save.get()).LoadOrCreate());
    EXPECT_EQ(second.level, 3);
    EXPECT_EQ(second.cost, 120);
    EXPECT_EQ(second.capacity, 10);
}

TEST(SavedRecord, OnlyThePresenceKeyDecidesAndAMissingLaterKeyLoadsAsZero) {
    TempSave save;
    save.store().SetInt("Capacity", 7);
    MineRecord mine;
    EXPECT_TRUE(mine.Record(save.get()).LoadOrCreate());
    EXPECT_EQ(mine.capacity, 7);
    // The initial 30 is replaced by 0 and not kept as a default, and loading doesn't add the
    // missing key to the store.
    EXPECT_EQ(mine.perMinute, 0);
    EXPECT_FALSE(save.store().HasKey("PerMinute"));
}

TEST(SavedRecord, WithoutThePresenceKeyLaterKeysAreOverwritten) {
    TempSave save;
    save.store().SetInt("LevelMine", 9);
    MineRecord mine;
    EXPECT_FALSE(mine.Record(save.get()).LoadOrCreate());
    // The saved 9 is never read: without "Capacity" this counts as a first run, so the current
    // level 1 replaces it.
    EXPECT_EQ(mine.level, 1);
    EXPECT_EQ(save.store().GetInt("LevelMine"), 1);
}

TEST(SavedRecord, FloatFieldsKeepTheirType) {
    TempSave save;
    float resistance = 1.0f;
    SavedRecord(Progress(save.get())).Field(keys::DamageResistance, resistance).LoadOrCreate();
    EXPECT_TRUE(save.store().HasKey("DamageResistance"));
    EXPECT_FLOAT_EQ(save.store().GetFloat("DamageResistance"), 1.0f);

    save.store().SetFloat("DamageResistance", 2.25f);
    float loaded = 1.0f;
    EXPECT_TRUE(
        SavedRecord(Progress(save.get())).Field(keys::DamageResistance, loaded).LoadOrCreate());
    EXPECT_FLOAT_EQ(loaded, 2.25f);
}

}  // namespace
}  // namespace stackfort
