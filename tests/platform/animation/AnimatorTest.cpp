/*
 * Tests the layered animation state machine and the single-clip player by stepping scenes in
 * frames of an eighth of a second. In the animator, an integer parameter selects a state in each
 * layer, the playhead moves with scaled time, and the events it passes call operations declared by
 * components on the same object. A recording component notes the frame number of its calls, so the
 * tests can name exact frames. The last group loads animators from scene text and checks that
 * events are bound there and that bad ones are reported with their place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneLoader.h"

namespace stackfort {
namespace {

// Exactly representable, so event frames are exact.
constexpr float kFrame = 0.125f;

// Records on which frames its operations were called.
class Footsteps : public Component {
public:
    static constexpr std::string_view kTypeName = "Footsteps";
    // Events find their target by these strings, so an operation that is not declared here cannot
    // be called from an animation.
    static void Declare(Declaration<Footsteps>& d) {
        d.Operation("Step", &Footsteps::Step)
            .Operation("EndSwing", &Footsteps::EndSwing)
            .Operation("SetLoudness", &Footsteps::SetLoudness);
    }
    // Holds frame numbers, not just a count, so a call that comes a frame early or late fails the
    // comparison.
    std::vector<uint64_t> steps;
    int swingsEnded = 0;
    void Step() { steps.push_back(scene().time().frameCount); }
    // As a mining swing ends, the game puts the upper body back to idle.
    void EndSwing() {
        ++swingsEnded;
        // Called from within the animator's own update, so the new value selects a state only on
        // the following frame.
        GetComponent<Animator>()->SetInteger("StateUp", 0);
    }
    // Its argument makes it unsuitable for an animation event, which passes none; a load error
    // case below relies on that.
    void SetLoudness(int) {}
};

class LoudFootsteps : public Footsteps {
public:
    static constexpr std::string_view kTypeName = "LoudFootsteps";
    // Naming the base makes the inherited operations available and lets a lookup for Footsteps
    // find this type.
    static void Declare(Declaration<LoudFootsteps>& d) { d.Base<Footsteps>(); }
};

AnimatorState MakeState(std::string name, int value, float length, bool loop = true,
                        std::vector<AnimationEvent> events = {}) {
    AnimatorState state;
    state.name = std::move(name);
    state.value = value;
    state.length = length;
    state.loop = loop;
    state.events = std::move(events);
    return state;
}

AnimatorLayer MakeLayer(std::string parameter, std::vector<AnimatorState> states) {
    AnimatorLayer layer;
    // Copied before the next line moves the string away; in the other order the layer could end up
    // without a name.
    layer.name = parameter;
    layer.parameter = std::move(parameter);
    layer.states = std::move(states);
    return layer;
}

// Five one-second states with the values 0 to 4. Die is the only one that does not loop.
AnimatorLayer UnitPoses() {
    return MakeLayer("State", {MakeState("Idle", 0, 1.0f), MakeState("Run", 1, 1.0f),
                               MakeState("Attack", 2, 1.0f), MakeState("Mining", 3, 1.0f),
                               MakeState("Die", 4, 1.0f, false)});
}

// Members are built in this order, and each reference points into the scene above it, so scene has
// to stay first.
struct AnimatorFixture : ::testing::Test {
    Scene scene;
    GameObject& hero = scene.CreateObject("Hero");
    Footsteps& feet = hero.AddComponent<Footsteps>();
    Animator& animator = hero.AddComponent<Animator>();

    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(kFrame);
    }
};

TEST_F(AnimatorFixture, ParameterSelectsTheMatchingStateAndAnUnmatchedValueKeepsTheCurrentOne) {
    animator.layers.list = {UnitPoses()};
    struct Case {
        int value;
        const char* expected;
    };
    // The cases run in sequence on one animator, so their order counts: 9 matches no state and
    // must leave the Die chosen just before it.
    const Case cases[] = {{0, "Idle"}, {2, "Attack"}, {1, "Run"}, {4, "Die"},
                          {9, "Die"},  {3, "Mining"}, {0, "Idle"}};
    for (const Case& c : cases) {
        animator.SetInteger("State", c.value);
        Run(1);
        EXPECT_EQ(animator.CurrentStateName(), c.expected) << "State = " << c.value;
    }
}

// Both layers hold the same states and differ only in the parameter they read. Indices follow the
// list, so 0 is the upper body, and changing StateDown must not disturb it.
TEST_F(AnimatorFixture, UpperAndLowerBodyFollowTheirOwnParameters) {
    AnimatorLayer upper = UnitPoses();
    upper.parameter = "StateUp";
    AnimatorLayer lower = UnitPoses();
    lower.parameter = "StateDown";
    animator.layers.list = {upper, lower};
    animator.SetInteger("StateUp", 2);
    animator.SetInteger("StateDown", 1);
    Run(1);
    EXPECT_EQ(animator.CurrentStateName(0), "Attack");
    EXPECT_EQ(animator.CurrentStateName(1), "Run");
    animator.SetInteger("StateDown", 0);
    Run(1);
    EXPECT_EQ(animator.CurrentStateName(0), "Attack");
    EXPECT_EQ(animator.CurrentStateName(1), "Idle");
}

TEST_F(AnimatorFixture, SettingTheValueOfThePlayingStateDoesNotRestartIt) {
    animator.layers.list = {UnitPoses()};
    animator.SetInteger("State", 1);
    Run(3);
    animator.SetInteger("State", 1);
    Run(1);
    // Three frames before the repeated value and one after it add up to 0.5 s; a restart would
    // show 0.125.
    EXPECT_FLOAT_EQ(animator.StateTime(), 4 * kFrame);
    animator.SetInteger("State", 2);
    Run(1);
    // The change is applied before time advances, so the new state already has one frame behind it
    // when it is first seen.
    EXPECT_FLOAT_EQ(animator.StateTime(), kFrame) << "a new state starts from 0";
}

// Bools and integers share one store: true is kept as 1, and an integer written to the same name
// replaces it.
TEST_F(AnimatorFixture, UnknownParametersReadZeroAndBoolsAreZeroOrOne) {
    EXPECT_EQ(animator.GetInteger("isOpen"), 0);
    animator.SetBool("isOpen", true);
    EXPECT_EQ(animator.GetInteger("isOpen"), 1);
    EXPECT_TRUE(animator.GetBool("isOpen"));
    animator.SetInteger("isOpen", 2);
    EXPECT_EQ(animator.GetInteger("isOpen"), 2);
}

TEST_F(AnimatorFixture, LoopingEventsFireOnTheFrameThePlayheadPassesThemOncePerLoop) {
    // A one-second run cycle at 8 frames per second: frame 8 ends the first loop.
    struct Case {
        float time;
        std::vector<uint64_t> frames;
    };
    // At 0.5 s the event is due after four frames and then every eight. An event at 0 fires on the
    // first frame, since the starting point counts as passed, and later on the frame that wraps, 8
    // and 16. One at the very end fires on those same wrapping frames.
    const Case cases[] = {{0.5f, {4, 12, 20}}, {0.0f, {1, 8, 16}}, {1.0f, {8, 16}}};
    for (const Case& c : cases) {
        // A new scene for each case starts the frame count afresh, so the expected numbers do not
        // depend on earlier cases.
        Scene local;
        GameObject& object = local.CreateObject("Hero");
        auto& steps = object.AddComponent<Footsteps>();
        auto& cycle = object.AddComponent<Animator>();
        cycle.layers.list = {
            MakeLayer("State", {MakeState("Run", 0, 1.0f, true, {{c.time, "Step", ""}})})};
        for (int i = 0; i < 20; ++i)
            local.Step(kFrame);
        EXPECT_EQ(steps.steps, c.frames) << "event at " << c.time;
    }
}

TEST_F(AnimatorFixture, TheEndOfANonLoopingSwingFiresOnceAndTheStateHoldsItsLastMoment) {
    animator.layers.list = {
        MakeLayer("StateUp", {MakeState("Idle", 0, 1.0f),
                              MakeState("Mining", 3, 0.5f, false, {{0.5f, "EndSwing", ""}})})};
    Run(1);
    animator.SetInteger("StateUp", 3);
    // The swing lasts 0.5 s, which is four frames, so its closing event falls on the last of them.
    // The state is still Mining there, held at its end, because the reset parameter is read a
    // frame later.
    Run(4);
    EXPECT_EQ(feet.swingsEnded, 1);
    EXPECT_EQ(animator.CurrentStateName(), "Mining");
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 1.0f);
    Run(1);
    EXPECT_EQ(animator.CurrentStateName(), "Idle") << "the event reset the parameter";
    EXPECT_EQ(feet.swingsEnded, 1);
}

// Frames go on being counted while time stands still. After 40 frozen frames the event at 0 has
// not been used up, so it fires on frame 41, the first one that moves.
TEST_F(AnimatorFixture, NothingAdvancesOrFiresWhileTheTimeScaleIsZero) {
    animator.layers.list = {
        MakeLayer("State", {MakeState("Run", 0, 1.0f, true, {{0.0f, "Step", ""}})})};
    scene.time().timeScale = 0.0f;
    Run(40);
    EXPECT_TRUE(feet.steps.empty());
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.0f);
    scene.time().timeScale = 1.0f;
    Run(1);
    EXPECT_EQ(feet.steps, std::vector<uint64_t>{41}) << "the event at 0 is still due";
}

TEST_F(AnimatorFixture, SpeedsOfTheAnimatorAndTheStateMultiply) {
    struct Case {
        float animatorSpeed;
        float stateSpeed;
        std::vector<uint64_t> frames;
    };
    // At 2 x 1 a frame covers 0.25 s of the state, so 0.5 is passed on frame 2 and again four
    // frames later. At 1 x 0.5 a frame covers 0.0625 s and it takes eight. A speed of 0 never gets
    // there.
    const Case cases[] = {{2.0f, 1.0f, {2, 6}}, {1.0f, 0.5f, {8}}, {0.0f, 1.0f, {}}};
    for (const Case& c : cases) {
        Scene local;
        GameObject& object = local.CreateObject("Hero");
        auto& steps = object.AddComponent<Footsteps>();
        auto& cycle = object.AddComponent<Animator>();
        AnimatorState run = MakeState("Run", 0, 1.0f, true, {{0.5f, "Step", ""}});
        run.speed = c.stateSpeed;
        cycle.layers.list = {MakeLayer("State", {run})};
        cycle.speed = c.animatorSpeed;
        for (int i = 0; i < 8; ++i)
            local.Step(kFrame);
        EXPECT_EQ(steps.steps, c.frames) << c.animatorSpeed << " x " << c.stateSpeed;
    }
}

TEST_F(AnimatorFixture, BindingReportsAnEventThatNoComponentDeclares) {
    animator.layers.list = {MakeLayer(
        "State", {MakeState("Run", 0, 1.0f, true, {{0.2f, "Step", ""}, {0.4f, "Stomp", ""}})})};
    std::string error;
    EXPECT_FALSE(animator.BindEvents(error));
    EXPECT_NE(error.find("\"Stomp\""), std::string::npos) << error;
    // Opened after the direct BindEvents call, so it records only what stepping the scene reports:
    // one error in two frames, not one on each.
    LogCapture log;
    // The valid event still plays.
    Run(2);
    EXPECT_EQ(feet.steps.size(), 1u);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, LogLevel::Error);
    EXPECT_EQ(log.records()[0].source, "Hero/Animator");
    EXPECT_NE(log.records()[0].message.find("\"Stomp\""), std::string::npos);
}

// Events must be bound to the components of the object that plays them. If a copy kept the
// template's bindings, the step would be recorded in prefabFeet. The detached template itself does
// not play, although the scene runs a frame before it is copied.
TEST_F(AnimatorFixture, CopiesOfATemplateCallTheirOwnComponents) {
    GameObject& prefab = scene.CreateDetachedObject("Soldier");
    auto& prefabFeet = prefab.AddComponent<Footsteps>();
    prefab.AddComponent<Animator>().layers.list = {
        MakeLayer("State", {MakeState("Run", 0, 1.0f, true, {{0.25f, "Step", ""}})})};
    Run(1);
    GameObject& copy = scene.Instantiate(prefab);
    Run(3);
    EXPECT_EQ(copy.GetComponent<Footsteps>()->steps.size(), 1u);
    EXPECT_TRUE(prefabFeet.steps.empty());
}

TEST(ClipPlayer, PlaysWhileEnabledLoopsAndStopsWhenDisabled) {
    Scene scene;
    auto& idle = scene.CreateObject("Site").AddComponent<ClipPlayer>();
    idle.clip = "SiteIdle";
    idle.length = 0.5f;
    for (int i = 0; i < 3; ++i)
        scene.Step(kFrame);
    EXPECT_TRUE(idle.isPlaying());
    // Three frames are 0.375 s of a 0.5 s clip, or 0.75. Two more reach 0.625 s, which wraps to
    // 0.125.
    EXPECT_FLOAT_EQ(idle.normalizedTime(), 0.75f);
    scene.Step(kFrame);
    scene.Step(kFrame);
    EXPECT_FLOAT_EQ(idle.time(), kFrame) << "wrapped";
    idle.SetEnabled(false);
    EXPECT_FALSE(idle.isPlaying());
    idle.SetEnabled(true);
    EXPECT_TRUE(idle.isPlaying());
    EXPECT_FLOAT_EQ(idle.time(), 0.0f) << "enabling again starts from the beginning";
}

TEST(ClipPlayer, AOneShotClipEndsAtItsLength) {
    Scene scene;
    auto& flash = scene.CreateObject("Mech").AddComponent<ClipPlayer>();
    // Set before the first step, so the clip does not start until Play is called.
    flash.playAutomatically = false;
    flash.loop = false;
    flash.length = 0.25f;
    scene.Step(kFrame);
    EXPECT_FALSE(flash.isPlaying());
    flash.Play();
    // The clip ends after two frames; the third shows that it stays at its end and does not start
    // over.
    for (int i = 0; i < 3; ++i)
        scene.Step(kFrame);
    EXPECT_FALSE(flash.isPlaying());
    EXPECT_FLOAT_EQ(flash.normalizedTime(), 1.0f);
}

// ---- Scene files ----

struct AnimatorLoadFixture : ::testing::Test {
    // Only these three types are known to the loaders, so the scene texts below can use no other
    // component.
    ComponentRegistry registry;
    Scene scene;

    AnimatorLoadFixture() { registry.Add<Animator>().Add<Footsteps>().Add<LoudFootsteps>(); }

    // The hero's scene with one state whose events are given.
    std::string HeroScene(const std::string& state, const std::string& extraComponents = "") {
        // The state text is pasted into the states array, so it may hold several states separated
        // by commas, while extraComponents has to begin with a comma. The Root parent makes the
        // path in error messages longer than a bare name.
        return R"({"objects": [{"name": "Root", "children": [{"name": "Hero", "components": [
            {"type": "Animator", "layers": [{"name": "Legs", "parameter": "State", "states": [)" +
               state + R"(]}]}, {"type": "Footsteps"})" + extraComponents + "]}]}]}";
    }
};

TEST_F(AnimatorLoadFixture, EventsOfALoadedAnimatorCallTheObjectsComponents) {
    // The directory need not exist, because the scene text is passed in directly.
    SceneLoader loader(registry, "/nonexistent");
    // Footsteps comes after the animator in the file, so the check has to wait for it.
    const std::string text = HeroScene(
        R"({"name": "Run", "value": 0, "length": 1.0, "events": [
            {"time": 0.5, "operation": "Step"}, {"time": 0.75, "operation": "Step", "component": "Footsteps"}]})");
    ASSERT_TRUE(loader.LoadText(scene, text, "hero.json"))
        << (loader.errors().empty() ? "" : loader.errors().front());
    for (int i = 0; i < 6; ++i)
        scene.Step(kFrame);
    // 0.5 s and 0.75 s are reached on frames 4 and 6. The first event names no component and the
    // second does, and both must find the same one.
    EXPECT_EQ(scene.Find("Root/Hero")->GetComponent<Footsteps>()->steps,
              (std::vector<uint64_t>{4, 6}));
}

TEST_F(AnimatorLoadFixture, AnEventNamingABaseComponentCallsADerivedOne) {
    SceneLoader loader(registry, "/nonexistent");
    const std::string text = R"({"objects": [{"name": "Hero", "components": [
        {"type": "Animator", "layers": [{"name": "Legs", "parameter": "State", "states": [
            {"name": "Run", "value": 0, "length": 1.0, "events": [
                {"time": 0.5, "operation": "Step", "component": "Footsteps"}]}]}]},
        {"type": "LoudFootsteps"}]}]})";
    ASSERT_TRUE(loader.LoadText(scene, text, "hero.json"))
        << (loader.errors().empty() ? "" : loader.errors().front());
    for (int i = 0; i < 5; ++i)
        scene.Step(kFrame);
    // The object has only the derived component while the event names the base, so a match on the
    // exact type name would find nothing.
    EXPECT_EQ(scene.Find("Hero")->GetComponent<LoudFootsteps>()->steps, (std::vector<uint64_t>{4}));
}

TEST_F(AnimatorLoadFixture, BadStatesAndEventsAreLoadErrorsThatSayWhere) {
    struct Case {
        const char* state;
        const char* where;  // the field's place after the object and component
        const char* message;
    };
    // Each text contains a single mistake, since exactly one error is expected. Those with an
    // event at 0.5 or 1.5 give no length, so they count on a default that includes 0.5 but not
    // 1.5. For the shared value the error is placed on the second state, the one that repeats it.
    const Case cases[] = {
        {R"({"name": "Run", "events": [{"time": 0.5, "operation": "Stomp"}]})",
         "layers[0].states[0].events[0].operation",
         R"("Hero" has no component declaring the operation "Stomp")"},
        {R"({"name": "Run", "events": [{"time": 0.5, "operation": "SetLoudness"}]})",
         "layers[0].states[0].events[0].operation",
         R"(no component declaring the operation "SetLoudness" without an argument)"},
        {R"({"name": "Run", "events": [{"time": 0.5, "operation": "Step", "component": "Animator"}]})",
         "layers[0].states[0].events[0].operation",
         R"(no component Animator declaring the operation "Step")"},
        {R"({"name": "Run", "events": [{"time": 1.5, "operation": "Step"}]})",
         "layers[0].states[0].events[0]", "an animation event's time must lie within its state"},
        {R"({"name": "Run", "length": 0})", "layers[0].states[0]",
         "a state's length must be above 0"},
        {R"({"name": "Run", "value": 1}, {"name": "Walk", "value": 1})", "layers[0].states[1]",
         "two states of a layer share the value 1"},
        {R"({"name": "Run", "events": [{"time": 0.5, "operation": "Step", "arg": 1}]})",
         "layers[0].states[0].events[0]", "unknown field of AnimationEvent"},
    };
    for (const Case& c : cases) {
        // A scene per case keeps what a failed load may have created away from the next one; the
        // registry is shared.
        Scene local;
        SceneLoader loader(registry, "/nonexistent");
        EXPECT_FALSE(loader.LoadText(local, HeroScene(c.state), "hero.json")) << c.state;
        ASSERT_EQ(loader.errors().size(), 1u) << c.state;
        const std::string& error = loader.errors().front();
        // The message runs from file to object path to component, followed by the field's place
        // and the reason, so someone editing a scene can find the faulty entry.
        EXPECT_TRUE(error.starts_with("hero.json: Root/Hero: Animator")) << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace stackfort
