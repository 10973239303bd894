/*
 * Fills parameter tables and sends them to the analytics service as named events. Each event has
 * its own table in the scene's persistent storage, which is updated in place and keeps its last
 * values between sends. The public event methods follow one path: fetch the table, set its keys,
 * then call Send. Start prepares the two level tables beforehand.
 */
#include "services/AppEvents.h"

#include "platform/core/Scene.h"

namespace stackfort {

namespace {

// SetLevel spells out the same four keys; rename one in both places, or Start seeds a key that no
// event updates.
constexpr std::string_view kLevelKeys[] = {"level_number", "level_name", "level_count",
                                           "level_loop"};

// Adds the key with 0 only when it is absent, so running Start again in a later scene leaves
// values already set untouched.
void SeedKey(EventParameters& table, std::string_view key) {
    for (const auto& entry : table) {
        if (entry.first == key) return;
    }
    table.emplace_back(std::string(key), 0);
}

// Both level events go through here, so they carry the same four keys.
void SetLevel(EventParameters& table, int number, std::string name, int count, int loop) {
    SetEventParameter(table, "level_number", number);
    SetEventParameter(table, "level_name", std::move(name));
    SetEventParameter(table, "level_count", count);
    SetEventParameter(table, "level_loop", loop);
}

}  // namespace

void AppEvents::Declare(Declaration<AppEvents>&) {}

AppEvents::Tables& AppEvents::Shared(Scene& scene) {
    return scene.Persistent<Tables>();
}

void AppEvents::Start() {
    Tables& tables = Shared(scene());
    for (std::string_view key : kLevelKeys) {
        SeedKey(tables.levelStart, key);
        SeedKey(tables.levelFinish, key);
    }
    // Only the finish table has this key; it holds the integer 0 until LevelFinishEvent stores a
    // string.
    SeedKey(tables.levelFinish, "result");
}

// Without an analytics service the event is dropped, not queued, though its table has already been
// updated by then.
void AppEvents::Send(Scene& scene, std::string_view name, const EventParameters& table) {
    if (AnalyticsService* analytics = scene.FindService<AnalyticsService>())
        analytics->CustomEvent(name, table, false);
}

void AppEvents::LevelStartEvent(Scene& scene, int number, std::string name, int count, int loop) {
    EventParameters& table = Shared(scene).levelStart;
    SetLevel(table, number, std::move(name), count, loop);
    Send(scene, "level_start", table);
}

// Nothing carries over from LevelStartEvent, which writes another table: after a start with number
// 7, the finish table's "level_number" is unchanged until this call sets it, so the caller passes
// every value again.
void AppEvents::LevelFinishEvent(Scene& scene, int number, std::string name, int count, int loop,
                                 std::string result) {
    EventParameters& table = Shared(scene).levelFinish;
    SetLevel(table, number, std::move(name), count, loop);
    SetEventParameter(table, "result", std::move(result));
    Send(scene, "level_finish", table);
}

// Unlike the level tables, this one and those below are not seeded by Start; their keys come from
// SetEventParameter alone.
void AppEvents::RateUs(Scene& scene, std::string reason, int rateResult) {
    EventParameters& table = Shared(scene).rateUs;
    SetEventParameter(table, "show_reason", std::move(reason));
    SetEventParameter(table, "rate_result", rateResult);
    Send(scene, "rate_us", table);
}

// All four values are strings, so arguments given in the wrong order still compile and land under
// the wrong keys.
void AppEvents::SkinUnlock(Scene& scene, std::string skinType, std::string skinName,
                           std::string skinRarity, std::string unlockType) {
    EventParameters& table = Shared(scene).skinUnlock;
    SetEventParameter(table, "skin_type", std::move(skinType));
    SetEventParameter(table, "skin_name", std::move(skinName));
    SetEventParameter(table, "skin_rarity", std::move(skinRarity));
    SetEventParameter(table, "unlock_type", std::move(unlockType));
    Send(scene, "skin_unlock", table);
}

// Uses a table apart from SkinUnlock's, so selecting a skin leaves the last unlock's values alone.
void AppEvents::SkinSelected(Scene& scene, std::string skinType, std::string skinName) {
    EventParameters& table = Shared(scene).skinSelect;
    SetEventParameter(table, "skin_type", std::move(skinType));
    SetEventParameter(table, "skin_name", std::move(skinName));
    Send(scene, "skin_select", table);
}

void AppEvents::Leveleing(Scene& scene, std::string levelingName) {
    EventParameters& table = Shared(scene).leveling;
    SetEventParameter(table, "leveling_name", std::move(levelingName));
    Send(scene, "leveling", table);
}

void AppEvents::UnitForReward(Scene& scene, std::string unitName) {
    EventParameters& table = Shared(scene).unitForReward;
    SetEventParameter(table, "unit_name", std::move(unitName));
    Send(scene, "unit_for_reward", table);
}

// Nothing is compared with the previous value, so a step reported twice is sent twice; a caller
// wanting it once must check that itself.
void AppEvents::Tutorial(Scene& scene, std::string stepName) {
    EventParameters& table = Shared(scene).tutorial;
    SetEventParameter(table, "step_name", std::move(stepName));
    Send(scene, "tutorial", table);
}

}  // namespace stackfort
