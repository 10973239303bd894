/*
 * Runs a scene host over two small scene files and checks what happens when one scene gives way to
 * another: when the switch takes place, what is torn down, and what lives on. Keeper components
 * leave traces in the save, which can still be read after their scene is gone. A load is asked for
 * during a frame and carried out by ApplyPendingLoad after the step and the save commit, an order
 * that Frames repeats for each frame.
 */
#include "platform/scene/SceneHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/SaveStore.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

// Counts its hooks into the save (which outlives scenes) and runs a routine that counts down.
class Keeper : public Component {
public:
    static constexpr std::string_view kTypeName = "Keeper";
    static void Declare(Declaration<Keeper>& d) {
        d.Field("key", &Keeper::key)
            .Field("wait", &Keeper::wait)
            .Field("survive", &Keeper::survive);
    }
    // Prefix of the save counters, which keeps the keepers apart: key "A" counts in "AStarts" and
    // "ADestroys".
    std::string key = "Keeper";
    float wait = 0.0f;
    bool survive = false;
    // These counters live and die with the component, so they show whether an object was carried
    // over or built anew.
    int awakes = 0, enables = 0, disables = 0, starts = 0;
    bool rang = false;
    double rangAt = -1.0;

    void Awake() override {
        ++awakes;
        // Needs a scene that was loaded by a host. The request is made once, in Awake, and holds
        // for later loads as well.
        if (survive) scene().context().host->KeepAcrossLoads(gameObject());
    }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    void Start() override {
        ++starts;
        Count("Starts");
        if (wait > 0.0f) StartRoutine(Ring());
    }
    void OnDestroy() override { Count("Destroys"); }

private:
    Routine Ring() {
        co_await Wait(wait);
        rang = true;
        // Reads the clock of the scene the object is in when the wait ends, which after a move is
        // the new scene's clock.
        rangAt = scene().time().time;
    }
    void Count(const char* what) {
        SaveStore* store = scene().store();
        // A counter that was never written reads as 0, so the first call stores 1.
        const std::string name = key + what;
        store->SetInt(name, store->GetInt(name) + 1);
    }
};

// One T per host, however many scenes it loads.
struct Tally {
    // Starts at 0, so a 5 read after a load can only have been carried over.
    int value = 0;
};

struct HostFixture : ::testing::Test {
    std::filesystem::path directory =
        std::filesystem::path(::testing::TempDir()) /
        ("stackfort-host-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ComponentRegistry registry;
    TempSave save;
    std::unique_ptr<SceneHost> host;

    HostFixture() {
        std::filesystem::create_directories(directory / "templates");
        RegisterPlatformComponents(registry);
        registry.Add<Keeper>();
        Write("first.json",
              R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "key": "A"}]}]})");
        Write("second.json",
              R"({"objects": [{"name": "B", "components": [{"type": "Keeper", "key": "B"}]}]})");
        // A file's place in the list is its build index: first.json is 0 and second.json is 1. The
        // closing 3 is the seed that the first loaded scene gets.
        host = std::make_unique<SceneHost>(
            SceneHostSetup{&registry,
                           RegisterPlatformSections,
                           {directory / "first.json", directory / "second.json"},
                           save.get(),
                           nullptr,
                           3});
    }
    ~HostFixture() override {
        // Destroying the host destroys its scene, and the keepers' OnDestroy still writes to the
        // save, so this must come before save goes.
        host.reset();
        std::filesystem::remove_all(directory);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(directory / name) << text;
    }
    // Valid once a load has succeeded. Call it again after each load, since a reference taken
    // earlier belongs to the scene that was replaced.
    Scene& scene() { return *host->activeScene(); }
    // ApplyPendingLoad also returns true when nothing is pending. A failed ASSERT here leaves this
    // helper only, so the calling test goes on with its next line.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            scene().Step(1.0f / 60.0f);
            save.store().CommitFrame();
            ASSERT_TRUE(host->ApplyPendingLoad());
        }
    }
    template <class T>
    T* Find() {
        return scene().FindObjectOfType<T>();
    }
};

TEST_F(HostFixture, ALoadAskedForDuringAFrameHappensBetweenFrames) {
    ASSERT_TRUE(host->Load(0));
    Frames(1);
    Scene* first = host->activeScene();
    host->LoadScene(1);
    EXPECT_EQ(host->activeScene(), first) << "nothing changes until the frame is over";
    EXPECT_EQ(host->activeBuildIndex(), 0);
    ASSERT_TRUE(host->ApplyPendingLoad());
    EXPECT_EQ(host->activeBuildIndex(), 1);
    EXPECT_EQ(scene().context().buildIndex, 1);
    ASSERT_NE(scene().Find("B"), nullptr);
    EXPECT_EQ(scene().Find("A"), nullptr);
    // The old scene's components were torn down, and what they wrote is in the save.
    EXPECT_EQ(save.store().GetInt("ADestroys"), 1);
    Frames(1);
    EXPECT_EQ(save.store().GetInt("BStarts"), 1);
}

TEST_F(HostFixture, AReloadStartsTheSceneAfreshFromItsFileWithTheSaveKept) {
    ASSERT_TRUE(host->Load(0));
    Frames(2);
    host->ReloadActiveScene();
    // The first of these frames still steps the old scene and ends with the reload; the second
    // steps the new one, which runs Start and brings AStarts to 2.
    Frames(2);
    EXPECT_EQ(host->activeBuildIndex(), 0);
    EXPECT_EQ(host->loadCount(), 2u);
    EXPECT_EQ(save.store().GetInt("AStarts"), 2);
    EXPECT_EQ(save.store().GetInt("ADestroys"), 1);
    EXPECT_EQ(Find<Keeper>()->starts, 1) << "a reloaded scene is new, not the old one resumed";
    // Committed: a fresh process sees it.
    host.reset();
    save.Reopen();
    EXPECT_EQ(save.store().GetInt("AStarts"), 2);
}

TEST_F(HostFixture, ABrokenSceneFileLeavesTheRunningSceneGoing) {
    ASSERT_TRUE(host->Load(0));
    Frames(1);
    Scene* running = host->activeScene();
    // The host already exists, but it reads a scene file when it loads it, so this new text is
    // what it meets.
    Write("second.json", R"({"objects": [{"name": "B", "components": [{"type": "Nope"}]}]})");
    host->LoadScene(1);
    LogCapture log;
    EXPECT_FALSE(host->ApplyPendingLoad());
    EXPECT_EQ(host->activeScene(), running);
    EXPECT_EQ(host->activeBuildIndex(), 0);
    ASSERT_FALSE(host->errors().empty());
    EXPECT_NE(host->errors().front().find("unknown component type \"Nope\""), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
    // The failed request is dropped. Were it kept, the Frames call below would try it again and
    // fail its assertion.
    EXPECT_FALSE(host->hasPendingLoad());
    Frames(1);
    EXPECT_EQ(save.store().GetInt("ADestroys"), 0);
}

TEST_F(HostFixture, ABuildIndexOutsideTheBuildIsAnError) {
    LogCapture log;
    // Two files give the indices 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 99}) {
        EXPECT_FALSE(host->Load(index)) << index;
        ASSERT_FALSE(host->errors().empty());
        EXPECT_NE(host->errors().front().find("no scene with build index"), std::string::npos);
    }
    EXPECT_EQ(host->activeScene(), nullptr);
}

TEST_F(HostFixture, AnObjectKeptAcrossLoadsMovesLiveWithItsRoutineAndFields) {
    Write("first.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Keeper", "key": "A"}]},
        {"name": "Stats", "components": [{"type": "Keeper", "key": "Stats", "wait": 1.0,
                                          "survive": true}],
         "children": [{"name": "Part"}]}]})");
    ASSERT_TRUE(host->Load(0));
    Frames(30);  // half a second of the one-second wait
    Keeper* kept = scene().Find("Stats")->GetComponent<Keeper>();
    host->LoadScene(1);
    ASSERT_TRUE(host->ApplyPendingLoad());

    GameObject* moved = scene().Find("Stats");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetComponent<Keeper>(), kept) << "the same object, not a copy";
    EXPECT_EQ(&moved->scene(), &scene());
    EXPECT_NE(scene().Find("Stats/Part"), nullptr);
    EXPECT_EQ(scene().objects().front().get(), moved) << "survivors come first";
    EXPECT_EQ(scene().Find("A"), nullptr);
    EXPECT_EQ(save.store().GetInt("StatsDestroys"), 0);

    // Twenty frames add a third of a second to the half already waited, about 0.83 in all, so the
    // routine is still waiting. The next fifteen bring it to about 1.08 and past the one-second
    // mark.
    Frames(20);
    EXPECT_EQ(scene().FindObjectOfType<Keeper>(), kept) << "find-by-type sees it, first";
    EXPECT_EQ(scene().FindObjectsOfType<Keeper>().size(), 2u);
    EXPECT_FALSE(kept->rang);
    Frames(15);
    EXPECT_TRUE(kept->rang) << "the routine kept the half second it still had to wait";
    // The new scene's clock began at 0 when half a second was left; the tolerance of 0.05 is three
    // frames.
    EXPECT_NEAR(kept->rangAt, 0.5, 0.05);
    EXPECT_EQ(kept->awakes, 1);
    EXPECT_EQ(kept->starts, 1);
    EXPECT_EQ(kept->disables, 1);
    EXPECT_EQ(kept->enables, 2) << "re-enabled in the new scene, so world services take it";

    // And it moves on again at the next load.
    host->ReloadActiveScene();
    // The reload reads second.json, which has no Stats object, so the one found afterwards must
    // have been carried over.
    ASSERT_TRUE(host->ApplyPendingLoad());
    EXPECT_EQ(scene().Find("Stats")->GetComponent<Keeper>(), kept);
}

TEST_F(HostFixture, PersistentStateAndTimeSettingsOutliveScenes) {
    ASSERT_TRUE(host->Load(0));
    scene().Persistent<Tally>().value = 5;
    scene().time().timeScale = 0.5f;
    scene().time().targetFrameRate = 30;
    host->LoadScene(1);
    ASSERT_TRUE(host->ApplyPendingLoad());
    EXPECT_EQ(scene().Persistent<Tally>().value, 5);
    EXPECT_EQ(scene().time().timeScale, 0.5f);
    EXPECT_EQ(scene().time().targetFrameRate, 30);
    // No frame has been stepped since the load, so any other count would come from the old scene.
    EXPECT_EQ(scene().time().frameCount, 0u) << "the scene's own clock starts again";

    Scene alone;  // no host: it keeps its own
    EXPECT_EQ(alone.Persistent<Tally>().value, 0);
}

TEST_F(HostFixture, EveryLoadGetsItsOwnSeedTheSameInEveryRun) {
    ASSERT_TRUE(host->Load(0));
    const uint64_t first = scene().context().seed;
    host->ReloadActiveScene();
    ASSERT_TRUE(host->ApplyPendingLoad());
    // The same file is loaded again, so the seed depends on the load and not on the scene alone.
    // The fixed 3 below makes runs repeatable.
    EXPECT_NE(scene().context().seed, first);
    EXPECT_EQ(first, 3u);
}

}  // namespace
}  // namespace stackfort
