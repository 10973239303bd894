/*
 * Checks that a LogCapture collects the records written while it is the current sink, with their
 * level, source and message, and that captures nest. It also checks that records from several
 * threads all arrive, and how a component's or object's source name is built from its place in the
 * scene.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

class Probe : public Component {
public:
    static constexpr std::string_view kTypeName = "Probe";
    static void Declare(Declaration<Probe>&) {}
};

TEST(LogTest, CaptureTakesRecordsWithLevelAndSourceAndRestoresThePreviousSink) {
    LogCapture outer;
    {
        LogCapture inner;
        LogWarning("Field/SpawnResource", "{} is not set", "fullResourcePrefab");
        ASSERT_EQ(inner.records().size(), 1u);
        EXPECT_EQ(inner.records()[0].level, LogLevel::Warning);
        EXPECT_EQ(inner.records()[0].source, "Field/SpawnResource");
        EXPECT_EQ(inner.records()[0].message, "fullResourcePrefab is not set");
        EXPECT_TRUE(inner.Contains(LogLevel::Warning, "SpawnResource"));
        EXPECT_FALSE(inner.Contains(LogLevel::Error, "SpawnResource"));
    }
    // The inner capture has ended, so this record goes to the outer one. A count of exactly one
    // also proves that the inner warning was not passed on.
    LogError("", "after");
    ASSERT_EQ(outer.records().size(), 1u);
    EXPECT_TRUE(outer.Contains(LogLevel::Error, "after"));
}

// The save's checkpoint thread reports while the game's thread reports and a test reads.
TEST(LogTest, CaptureTakesEveryRecordFromSeveralThreads) {
    LogCapture log;
    constexpr int kEach = 2000;
    std::atomic<int> finished = 0;
    auto report = [&finished](const char* who) {
        for (int i = 0; i < kEach; ++i)
            LogWarning(who, "line {}", i);
        ++finished;
    };
    std::thread checkpointer(report, "Save /tmp/save.db");
    std::thread game(report, "Hero/PlayerController");
    size_t seen = 0;
    // Reads while both writers are still adding, so the capture has to guard its records against
    // concurrent use, not just keep them all.
    while (finished < 2) {
        const size_t now = log.records().size();
        EXPECT_GE(now, seen) << "records are only ever added";
        seen = now;
    }
    checkpointer.join();
    game.join();
    EXPECT_EQ(log.Count(LogLevel::Warning, "Save /tmp/save.db"), kEach);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Hero/PlayerController"), kEach);
}

// Parent names come first, joined by slashes. A component adds its type name at the end; an object
// stops at its own name.
TEST(LogTest, AComponentReportsAsItsObjectPathAndType) {
    Scene scene;
    GameObject& base = scene.CreateObject("Base");
    GameObject& gun = scene.CreateObject("Gun", &base.transform());
    Probe& probe = gun.AddComponent<Probe>();
    EXPECT_EQ(LogSource(probe), "Base/Gun/Probe");
    EXPECT_EQ(LogSource(base), "Base");
}

}  // namespace
}  // namespace stackfort
