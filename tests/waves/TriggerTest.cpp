// Trigger zones on the real physics: a 2 m box zone at the origin whose events count into a
// tally, the hero and a friend (walkers, the kind the zone watches) and a cart of another kind,
// each on a kinematic body with a sphere collider.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/scene/PlatformComponents.h"
#include "platform/scene/SceneLoader.h"
#include "waves/Trigger.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Used for entering and leaving alike; the cases hold objects slightly shorter or longer than
// this.
constexpr float kDelay = 0.5f;
// The zone reaches 1 m from the origin and a body's radius is 0.3 m, so a body overlaps while its
// centre is within 1.3 m along z. At -6 it is 4.7 m clear of that.
const glm::vec3 kInside{0, 0, 0};
const glm::vec3 kOutside{0, 0, -6};

// Walks at a constant velocity; the kind of object the zone watches.
class Walker : public Component {
public:
    static constexpr std::string_view kTypeName = "Walker";
    static void Declare(Declaration<Walker>& d) { d.Field("velocity", &Walker::velocity); }
    // Uses the scene's own frame time, so the distance walked follows the simulated clock.
    void Update() override { transform().Translate(velocity * scene().time().deltaTime); }
    glm::vec3 velocity{0.0f};
};

// What the zone's events told it.
class Tally : public Component {
public:
    static constexpr std::string_view kTypeName = "Tally";
    // The zone's events call these by name, so both strings must match the operation entries in
    // ZoneScene.
    static void Declare(Declaration<Tally>& d) {
        d.Operation("Entered", &Tally::Entered).Operation("Left", &Tally::Left);
    }
    void Entered() { ++entered; }
    void Left() { ++left; }
    int entered = 0;
    int left = 0;
};

// The bodies are kinematic and free of gravity, so they stay exactly where a test or a Walker puts
// them. A null kind leaves just the body and its collider.
Json Body(std::string name, glm::vec3 at, Json kind) {
    Json components = {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                       {{"type", "SphereCollider"}, {"radius", 0.3}}};
    if (!kind.is_null()) components.push_back(std::move(kind));
    return {
        {"name", std::move(name)}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

Json ZoneScene(Json triggerFields) {
    Json trigger = {
        {"type", "Trigger"},
        {"onTriggerEnter",
         {{{"target", "Zone"}, {"component", "Tally"}, {"operation", "Entered"}}}},
        {"onTriggerExit", {{{"target", "Zone"}, {"component", "Tally"}, {"operation", "Left"}}}}};
    // Fields from the caller are merged over the defaults, replacing equal keys. A test can
    // therefore leave out the watched kind or give a bad delay and keep the events.
    trigger.update(triggerFields);
    Json zone = {{"name", "Zone"},
                 {"components",
                  {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}},
                   trigger,
                   {{"type", "Tally"}}}}};
    // The bodies wait side by side 3 m apart, so none touches another. Cart carries a Tally merely
    // to be of another kind; the counts are read from the one on Zone.
    return {{"objects",
             {zone, Body("Hero", kOutside, {{"type", "Walker"}}),
              Body("Friend", kOutside + glm::vec3(3, 0, 0), {{"type", "Walker"}}),
              Body("Cart", kOutside - glm::vec3(3, 0, 0), {{"type", "Tally"}})}}};
}

// The reference points at the hero's Walker, but it stands for a kind of object, which is why
// Friend, also a Walker, is a second watched object.
const Json kWatchHero = {{"triggerInstance", {{"object", "Hero"}, {"component", "Walker"}}},
                         {"enterInvokeTime", kDelay},
                         {"exitInvokeTime", kDelay}};

class TriggerZone : public ::testing::Test {
protected:
    // Component types are registered and the world systems created before the text is loaded, as
    // the objects in it need both. Errors are returned, not reported, so that a test can expect
    // them. The old scene is replaced, so references taken from it must not be used afterwards.
    std::vector<std::string> Load(const Json& file) {
        scene = std::make_unique<Scene>();
        ComponentRegistry registry;
        RegisterComponents(registry);
        registry.Add<Walker>().Add<Tally>();
        CreateWorldSystems(*scene);
        SceneLoader loader(registry, ::testing::TempDir());
        loader.LoadText(*scene, file.dump(), "zone.json");
        return loader.errors();
    }
    // Turns each load error into a test failure, then runs 6 frames with everything outside, so
    // tests start from a settled, empty zone.
    void LoadZone() {
        for (const std::string& error : Load(ZoneScene(kWatchHero)))
            ADD_FAILURE() << error;
        Seconds(0.1f);
    }
    void Seconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            scene->Step(kFrame);
    }
    GameObject& Object(std::string_view name) { return *scene->Find(name); }
    const Tally& tally() { return *Object("Zone").GetComponent<Tally>(); }
    const Trigger& zone() { return *Object("Zone").GetComponent<Trigger>(); }

    std::unique_ptr<Scene> scene;
};

// One crossing: an object moved to a place, then the seconds that pass there.
struct Move {
    std::string who;
    bool inside;
    float hold;
};

struct ZoneCase {
    const char* name;
    std::vector<Move> moves;
    int entered;
    int left;
    bool isEntered;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.name;
}

class Crossings : public TriggerZone, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(Crossings, ChangeTheZoneOnlyAfterTheirDelay) {
    LoadZone();
    for (const Move& move : GetParam().moves) {
        // Places the body in one jump, so the time spent inside is exactly the hold and includes
        // no approach.
        Object(move.who).transform().SetPosition(move.inside ? kInside : kOutside);
        Seconds(move.hold);
    }
    EXPECT_EQ(tally().entered, GetParam().entered);
    EXPECT_EQ(tally().left, GetParam().left);
    EXPECT_EQ(zone().IsEntered(), GetParam().isEntered);
}

// In OutBeforeTheEnterDelayCancelsIt the hero is inside for 0.3 s of the 0.5 s needed; the 2 s
// outside then show that the pending entry was dropped, not merely late.
// OutAndBackWithinTheExitDelayStaysInside does the same for leaving: 0.6 s in, 0.3 s out and back
// again gives one entry and no exit.
INSTANTIATE_TEST_SUITE_P(
    Table, Crossings,
    ::testing::Values(
        ZoneCase{"NotBeforeTheEnterDelay", {{"Hero", true, kDelay - 0.1f}}, 0, 0, false},
        ZoneCase{"EnterOnceTheDelayHasPassed", {{"Hero", true, kDelay + 0.1f}}, 1, 0, true},
        ZoneCase{"OutBeforeTheEnterDelayCancelsIt",
                 {{"Hero", true, kDelay - 0.2f}, {"Hero", false, 2.0f}},
                 0,
                 0,
                 false},
        ZoneCase{"ExitOnceTheDelayHasPassed",
                 {{"Hero", true, kDelay + 0.1f}, {"Hero", false, kDelay + 0.1f}},
                 1,
                 1,
                 false},
        ZoneCase{
            "OutAndBackWithinTheExitDelayStaysInside",
            {{"Hero", true, kDelay + 0.1f}, {"Hero", false, kDelay - 0.2f}, {"Hero", true, 2.0f}},
            1,
            0,
            true},
        ZoneCase{"ASecondWatchedObjectIntoAnInsideZoneChangesNothing",
                 {{"Hero", true, kDelay + 0.1f}, {"Friend", true, 2.0f}},
                 1,
                 0,
                 true},
        ZoneCase{"AnObjectOfAnotherKindChangesNothing", {{"Cart", true, 2.0f}}, 0, 0, false},
        ZoneCase{"AnObjectOfAnotherKindLeavingDoesNotEndTheStay",
                 {{"Hero", true, kDelay + 0.1f}, {"Cart", true, 0.3f}, {"Cart", false, 2.0f}},
                 1,
                 0,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The overlap is the 2 m box plus 0.3 m of radius at either end. At 12 m/s it lasts about 0.22 s,
// under the 0.5 s delay, so nothing fires; at 2 m/s it lasts 1.3 s, which gives one entry and one
// exit.
TEST_F(TriggerZone, WalkingThroughFasterThanTheEnterDelayFiresNothing) {
    struct Walk {
        float speed;  // metres per second over 6 m, through 2.6 m of overlap
        int events;
    };
    for (const Walk walk : {Walk{12.0f, 0}, Walk{2.0f, 2}}) {
        SCOPED_TRACE(walk.speed);
        // Loaded anew for each speed so that the tally starts from zero.
        LoadZone();
        Object("Hero").transform().SetPosition({0, 0, -3});
        Object("Hero").GetComponent<Walker>()->velocity = {0, 0, walk.speed};
        // Time for the 6 m from z = -3 to z = 3, plus the exit delay and a margin. At 2 m/s that
        // is 3.7 s, while the hero leaves after 2.15 s and the exit is due at about 2.65 s.
        Seconds(6.0f / walk.speed + kDelay + 0.2f);
        EXPECT_EQ(tally().entered + tally().left, walk.events);
        EXPECT_FALSE(zone().IsEntered());
    }
}

TEST_F(TriggerZone, TheDelaysAreGameTimeAndStandStillAtTimeScaleZero) {
    LoadZone();
    Object("Hero").transform().SetPosition(kInside);
    // Lets the entry be noticed and its delay begin before time stops. The 3 s at scale 0 would
    // cover the delay six times over if it ran on real time.
    Seconds(0.1f);
    scene->time().timeScale = 0.0f;
    Seconds(3.0f);
    EXPECT_EQ(tally().entered, 0);
    scene->time().timeScale = 1.0f;
    // Together with the 0.1 s before the freeze this makes 0.6 s of game time, just past the
    // delay.
    Seconds(kDelay);
    EXPECT_EQ(tally().entered, 1);

    Object("Hero").transform().SetPosition(kOutside);
    Seconds(0.1f);
    scene->time().timeScale = 0.0f;
    Seconds(3.0f);
    EXPECT_EQ(tally().left, 0);
    // The stay lasts until the exit delay is over, so the zone still counts as entered although
    // the hero is already outside.
    EXPECT_TRUE(zone().IsEntered());
    scene->time().timeScale = 1.0f;
    Seconds(kDelay);
    EXPECT_EQ(tally().left, 1);
}

TEST_F(TriggerZone, AZoneWithoutAWatchedKindOrWithANegativeDelayDoesNotLoad) {
    // triggerInstance is left out and the enter delay is negative, while the exit delay is valid.
    // Exactly two errors are expected, so one load has to report both problems and not stop at the
    // first.
    const std::vector<std::string> errors =
        Load(ZoneScene({{"enterInvokeTime", -1}, {"exitInvokeTime", 0.5}}));
    // Asserted first because the checks below index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "zone.json: Zone: Trigger.triggerInstance: must be set: the kind of "
              "object that counts");
    EXPECT_EQ(errors[1], "zone.json: Zone: Trigger.enterInvokeTime: must be at least 0, not -1");
}

}  // namespace
}  // namespace stackfort
