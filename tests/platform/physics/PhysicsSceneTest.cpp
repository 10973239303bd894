// The physics section and physics components in scene files, and bad values.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/scene/SceneLoader.h"
#include "tests/platform/core/AssertionDeathTest.h"
#include "tests/platform/physics/PhysicsTestKit.h"

namespace stackfort::physics_test {
namespace {

// Keeps the scene, the registry and the reported errors together, so that a test can inspect them
// after the loader itself is gone.
struct Loaded {
    Scene scene;
    ComponentRegistry registry;
    std::vector<std::string> errors;

    bool Load(const std::string& text) {
        // Makes these component types known under their names, so that the scene text can use them
        // in its "type" entries.
        registry.Add<Rigidbody>()
            .Add<BoxCollider>()
            .Add<SphereCollider>()
            .Add<CapsuleCollider>()
            .Add<ContactLog>();
        SceneLoader loader(registry, std::filesystem::temp_directory_path());
        // Hands the value under the "physics" key to PhysicsWorld::Configure, which reports
        // problems back through the loader.
        loader.AddSection("physics", &PhysicsWorld::Configure);
        const bool ok = loader.LoadText(scene, text, "test.json");
        // The loader is local to this call, so its errors are copied out before it is destroyed.
        errors = loader.errors();
        return ok;
    }
};

TEST(PhysicsScene, ReadsLayersIgnoredPairsGravityAndComponents) {
    Loaded loaded;
    ASSERT_TRUE(loaded.Load(R"({
        "layers": ["Default", "Ground", "Player", "Enemy"],
        "physics": {"ignore": [["Player", "Player"], ["Enemy", "Ground"]], "gravity": [0, -20, 0]},
        "objects": [
            {"name": "Hero", "layer": "Player", "position": [0, 1, 0],
             "components": [
                {"type": "Rigidbody", "mass": 70, "freezeRotationX": true, "freezeRotationZ": true},
                {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "direction": "Y",
                 "center": [0, 0.1, 0]}]},
            {"name": "Zone", "position": [5, 0, 0],
             "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
            {"name": "Mine", "position": [-5, 0, 0],
             "components": [{"type": "SphereCollider", "radius": 1.5}]}
        ]})"))
        << (loaded.errors.empty() ? "" : loaded.errors.front());
    Scene& scene = loaded.scene;
    scene.Activate();
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    // Layers are numbered by their place in the list: Default 0, Ground 1, Player 2, Enemy 3.
    // Players ignore each other, and the Enemy and Ground pair must hold in both orders though the
    // file gives it once.
    EXPECT_FALSE(physics.LayersCollide(2, 2));
    EXPECT_FALSE(physics.LayersCollide(1, 3));
    EXPECT_FALSE(physics.LayersCollide(3, 1));
    // Player against Enemy is not listed, so ignoring other pairs of the same layers must leave it
    // alone.
    EXPECT_TRUE(physics.LayersCollide(2, 3));
    EXPECT_EQ(physics.gravity(), glm::vec3(0, -20, 0));

    auto* hero = scene.Find("Hero")->GetComponent<Rigidbody>();
    EXPECT_EQ(hero->mass(), 70.0f);
    // The two flags in the file land in x and z, while y, which the file leaves out, stays free.
    EXPECT_EQ(hero->freezeRotation(), glm::bvec3(true, false, true));
    auto* capsule = scene.Find("Hero")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(capsule->direction(), CapsuleDirection::Y);
    EXPECT_EQ(capsule->center(), glm::vec3(0, 0.1f, 0));
    EXPECT_TRUE(scene.Find("Zone")->GetComponent<BoxCollider>()->isTrigger());
    // The capsule's top reaches 1 + 0.1 + 0.9 = 2.
    EXPECT_EQ(physics.OverlapSphere({0, 2.05f, 0}, 0.1f).size(), 1u);
    // The lowest point of this query is y 2.1, just above the capsule; the one before it reached
    // down to 1.95.
    EXPECT_TRUE(physics.OverlapSphere({0, 2.2f, 0}, 0.1f).empty());
    // The centre is 1.4 from Mine, so a sphere of radius below 1.3 would be missed: the 1.5 from
    // the file was used.
    EXPECT_EQ(physics.OverlapSphere({-6.4f, 0, 0}, 0.1f).size(), 1u);
}

TEST(PhysicsScene, ReportsEveryBadEntryOfTheSection) {
    struct Case {
        std::string section;
        std::vector<std::string> expected;  // each must appear in one error
    };
    // The value -1e39 is a valid JSON number but lies beyond the range of a float, about 3.4e38,
    // so it must be refused and not become infinite. The case with two bad pairs shows that
    // reading goes on after the first error, and its valid third pair adds none.
    const Case cases[] = {
        {R"("none")", {"expected an object"}},
        {R"({"ignore": [["Player", "Ghost"]]})", {"ignore[0]: unknown layer \"Ghost\""}},
        {R"({"ignore": [["Player"], "Enemy", ["Enemy", "Ground"]]})",
         {"ignore[0]: expected two layer names", "ignore[1]: expected two layer names"}},
        {R"({"ignore": {"Player": "Enemy"}})", {"ignore: expected a list of layer pairs"}},
        {R"({"gravity": [0, "down", 0]})", {"gravity: expected three numbers"}},
        {R"({"gravity": [0, -9.81]})", {"gravity: expected three numbers"}},
        {R"({"gravity": [0, -1e39, 0]})", {"gravity: expected three numbers"}},
        {R"({"friction": 1})", {"unknown key \"friction\""}},
    };
    // Each case gets a fresh scene and loader, so no errors carry over. The section is spliced in
    // as raw JSON and may be of any type, such as the plain string in the first case.
    for (const Case& c : cases) {
        Loaded loaded;
        EXPECT_FALSE(loaded.Load(R"({"layers": ["Default", "Ground", "Player", "Enemy"],
                                     "physics": )" +
                                 c.section + "}"))
            << c.section;
        // The count must match exactly, which also catches one mistake being reported twice.
        EXPECT_EQ(loaded.errors.size(), c.expected.size()) << c.section;
        for (const std::string& expected : c.expected) {
            const bool found =
                std::any_of(loaded.errors.begin(), loaded.errors.end(), [&](const std::string& e) {
                    // The message and the file name must stand in the same error, so that a reader
                    // knows which file to mend.
                    return e.find(expected) != std::string::npos &&
                           e.find("test.json") != std::string::npos;
                });
            EXPECT_TRUE(found) << c.section << " should report " << expected;
        }
    }
}

// Calls Configure directly, without a loader, so the layer names have to be set on the scene first
// for the pairs to resolve.
TEST(PhysicsScene, ValidEntriesOfABadSectionStillApply) {
    Scene scene;
    scene.SetLayers({"Default", "Player", "Enemy"});
    std::vector<std::string> errors;
    const bool ok = PhysicsWorld::Configure(
        scene, Json::parse(R"({"ignore": [["Player", "Enemy"], ["Player", "Nobody"]]})"),
        [&](std::string message) { errors.push_back(std::move(message)); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors.size(), 1u);
    // Player is layer 1 and Enemy layer 2 here. Their pair takes effect although the next one
    // names an unknown layer and the call returns false.
    EXPECT_FALSE(scene.System<PhysicsWorld>().LayersCollide(1, 2));
}

// Bad sizes, directions, masses and layers are reported and replaced by usable values.
TEST(PhysicsScene, BadComponentValuesAreReportedAndMadeUsable) {
    // Declared before the scene and so destroyed after it, which keeps the pointer held by
    // ContactLog valid for as long as the component exists.
    Journal journal;
    Scene scene;
    GameObject& dot = Place(scene, "Dot", {0, 0, 0});
    AddSphere(dot, -2.0f);
    GameObject& rod = Place(scene, "Rod", {5, 0, 0});
    auto& capsule = rod.AddComponent<CapsuleCollider>();
    // The cast makes a value that matches no named direction, as a bad number from outside could.
    capsule.SetDirection(static_cast<CapsuleDirection>(7));
    GameObject& weightless = Place(scene, "Weightless", {10, 5, 0});
    weightless.SetLayer(40);
    AddBody(weightless, false).SetMass(0.0f);
    AddBox(weightless, {1, 1, 1});
    Log(weightless, journal);
    GameObject& floor = Place(scene, "Floor", {10, 0, 0});
    AddBox(floor, {4, 1, 4});
    GameObject& flat = Place(scene, "Flat", {-5, 0, 0});
    // The size itself is fine; the zero scale on Y is what brings the half height down to 0.
    flat.transform().SetLocalScale({1, 0, 1});
    AddBox(flat, {1, 1, 1});

    // Capturing starts after the setters have run, so the warnings looked for below have to come
    // out of the frames.
    LogCapture log;
    // 90 frames are 1.5 seconds. The box has 4 units to fall onto the floor, about 0.9 seconds at
    // 9.8 units per second squared, which leaves time for the contact to be reported.
    RunFrames(scene, 90);
    const struct {
        const char* source;
        const char* message;
    } expected[] = {
        {"Dot/SphereCollider", "radius -2 is not a positive size"},
        {"Rod/CapsuleCollider", "direction 7 is not 0, 1 or 2"},
        {"Weightless/Rigidbody", "mass 0 is not positive"},
        {"Weightless/BoxCollider", "layer 40 is not 0 to 31"},
        {"Flat/BoxCollider", "scaled: half height 0 is not a positive size"},
    };
    const auto records = log.records();
    for (const auto& e : expected) {
        const bool found = std::any_of(records.begin(), records.end(), [&](const LogRecord& r) {
            return r.level == LogLevel::Warning && r.source == e.source &&
                   r.message.find(e.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << e.source << ": " << e.message;
    }

    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.01f).size(), 1u) << "a tiny sphere remains";
    // A point 0.9 above the centre is found only if the capsule ended up standing along Y.
    EXPECT_EQ(physics.OverlapSphere({5, 0.9f, 0}, 0.01f).size(), 1u) << "upright capsule";
    EXPECT_EQ(physics.OverlapSphere({-5, 0, 0}, 0.01f).size(), 1u) << "a flattened box remains";
    EXPECT_EQ(journal.Count("Weightless", "CollisionEnter"), 1) << "layer 0 meets the floor";
}

// The loader resolves layer names, so only code can name a layer out of range.
using PhysicsDeathTest = AssertionDeathTest;

TEST_F(PhysicsDeathTest, ALayerPairOutOfRangeAborts) {
    Scene scene;
    PhysicsWorld& physics = scene.System<PhysicsWorld>();
    // 32 is the first number past the range, paired with a valid 0 to show that one bad layer is
    // enough. The call runs in a child process, whose error output must match the text.
    EXPECT_DEATH(physics.SetLayerCollision(0, 32, false), "layers 0 and 32 are not both 0 to 31");
}

TEST(PhysicsScene, ALayerPairOutOfRangeIsRefusedWhenAssertionsAreOff) {
    // Skipping also leaves the test, so the bad call below is not made in a build where it would
    // abort.
    if (kAssertionsEnabled) GTEST_SKIP() << "an assertion in this build";
    Scene scene;
    LogCapture log;
    // This takes the lower end of the range, -1, with the bad layer as the first argument.
    scene.System<PhysicsWorld>().SetLayerCollision(-1, 3, false);
    // Ends the test unless there is exactly one record, since the lines below index the first.
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, LogLevel::Error);
    EXPECT_EQ(log.records()[0].source, "physics");
    // Layer 3 was the valid half of the refused pair, and its own collisions must be unchanged.
    EXPECT_TRUE(scene.System<PhysicsWorld>().LayersCollide(3, 3));
}

}  // namespace
}  // namespace stackfort::physics_test
