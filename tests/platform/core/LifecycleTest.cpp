/*
 * Drives a scene by hand and checks the order and number of lifecycle hooks its components get.
 * Probes append "object.hook" lines to a journal owned by the test, which is then compared whole,
 * filtered by suffix, or cleared to look at one phase alone. Most tests build objects, call
 * Activate or Step, and read the journal back. Later tests use components that only count or
 * record calls, and two scene systems, one of which creates the other during a fixed step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace stackfort {
namespace {

// Each probe writes what happens to it into one shared journal, so orders can be compared.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
};

// Probes added while a scene runs wake inside AddComponent, so they find their journal here.
Journal* gJournal = nullptr;

// Logs each hook it overrides under its object's name, so one journal can show how the hooks of
// several objects interleave.
class Probe : public Component {
public:
    static constexpr std::string_view kTypeName = "Probe";
    static void Declare(Declaration<Probe>&) {}

    // Read once, at construction, so the global has to be set before AddComponent builds the
    // probe. Later changes to the global do not reach it.
    Journal* journal = gJournal;
    // Runs after the "OnEnable" line is written, so whatever it logs follows that line.
    std::function<void()> onEnable;

    void Awake() override { Log("Awake"); }
    void OnEnable() override {
        Log("OnEnable");
        if (onEnable) onEnable();
    }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    // Produces lines such as "P.Awake". The dot matters to the filters, which match on the end of
    // the line.
    void Log(const char* what) {
        if (journal) journal->Add(name() + "." + what);
    }
};

// A component that only counts; it overrides nothing but Update.
class Counter : public Component {
public:
    static constexpr std::string_view kTypeName = "Counter";
    static void Declare(Declaration<Counter>&) {}
    int updates = 0;
    void Update() override { ++updates; }
};

// The global is set just around AddComponent. In a running scene Awake and OnEnable fire before
// that call returns, so handing over the journal afterwards would lose both lines. Clearing it
// again keeps a probe made elsewhere from writing into a journal that may be gone.
Probe& AddProbe(GameObject& object, Journal& journal) {
    gJournal = &journal;
    auto& probe = object.AddComponent<Probe>();
    gJournal = nullptr;
    return probe;
}

// Matches by suffix and keeps the order. "Update" therefore also picks "P.FixedUpdate" and
// "P.LateUpdate", while ".Update" picks only the plain update.
std::vector<std::string> Only(const Journal& journal, const std::string& suffix) {
    std::vector<std::string> picked;
    for (const auto& line : journal.lines) {
        if (line.ends_with(suffix)) picked.push_back(line);
    }
    return picked;
}

// Scene order is parent before child before next root: C was created last but is a child of A, so
// the order is A, C, B. Each object gets Awake and OnEnable together before the next one wakes.
TEST(Lifecycle, LoadAwakensAndEnablesEveryObjectInSceneOrderBeforeAnyStart) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    GameObject& a = scene.CreateObject("A");
    GameObject& b = scene.CreateObject("B");
    GameObject& child = scene.CreateObject("C", &a.transform());
    AddProbe(a, journal);
    AddProbe(b, journal);
    AddProbe(child, journal);
    EXPECT_TRUE(journal.lines.empty()) << "nothing wakes before the scene is activated";

    scene.Activate();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"A.Awake", "A.OnEnable", "C.Awake",
                                                       "C.OnEnable", "B.Awake", "B.OnEnable"}));
    // Drops the wake-up lines so that front() below is the first hook of the frame itself.
    journal.lines.clear();
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(Only(journal, "Start"), (std::vector<std::string>{"A.Start", "C.Start", "B.Start"}));
    EXPECT_EQ(journal.lines.front(), "A.Start") << "Starts come before any update of the frame";
}

TEST(Lifecycle, EnableHookMayCallAComponentThatHasNotStartedYet) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    GameObject& hub = scene.CreateObject("Hub");
    GameObject& client = scene.CreateObject("Client");
    Probe& hubProbe = AddProbe(hub, journal);
    Probe& clientProbe = AddProbe(client, journal);
    // Starts as true so that the test also fails if the hook does not run at all.
    bool hubStartedWhenCalled = true;
    clientProbe.onEnable = [&] {
        hubStartedWhenCalled = std::find(journal.lines.begin(), journal.lines.end(), "Hub.Start") !=
                               journal.lines.end();
        hubProbe.journal->Add("Hub.called");
    };
    // Hub comes first in the scene, so it is awake and enabled by the time Client's hook calls it,
    // but no Start has run because no frame has been stepped.
    scene.Activate();
    EXPECT_FALSE(hubStartedWhenCalled);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Hub.Awake", "Hub.OnEnable", "Client.Awake",
                                                       "Client.OnEnable", "Hub.called"}));
}

TEST(Lifecycle, FrameOrderAndFixedStepsFromScaledTime) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    AddProbe(scene.CreateObject("P"), journal);
    // The scene was not activated by hand: the first Step does it, which is why Awake and OnEnable
    // lead the journal.
    scene.Step(0.05f);  // 0.05 s holds two fixed steps of 0.02 s
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"P.Awake", "P.OnEnable", "P.Start", "P.FixedUpdate",
                                        "P.FixedUpdate", "P.Update", "P.LateUpdate"}));
    journal.lines.clear();
    scene.Step(0.01f);  // the accumulator now holds 0.02: one step
    EXPECT_EQ(Only(journal, "FixedUpdate").size(), 1u);
}

// Sixty frames of 1/60 s add up to 1 s, and 1 / 0.02 gives 50 fixed steps. The exact count means
// rounding in the sum may not cost or add a step.
TEST(Lifecycle, SixtyFramesMakeFiftyFixedSteps) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    AddProbe(scene.CreateObject("P"), journal);
    for (int i = 0; i < 60; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_EQ(Only(journal, "FixedUpdate").size(), 50u);
    // The leading dot keeps FixedUpdate and LateUpdate out of the count.
    EXPECT_EQ(Only(journal, ".Update").size(), 60u);
    EXPECT_NEAR(scene.time().time, 1.0, 1e-5);
}

// A zero scale stops scaled time and with it the fixed steps, while frames go on. Thirty frames
// make 0.5 s of unscaled time; the bound of 0.49 leaves room for rounding.
TEST(Lifecycle, NoFixedStepsWhileTimeScaleIsZero) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    AddProbe(scene.CreateObject("P"), journal);
    scene.time().timeScale = 0.0f;
    for (int i = 0; i < 30; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(Only(journal, "FixedUpdate").empty());
    EXPECT_EQ(Only(journal, ".Update").size(), 30u) << "updates still run";
    EXPECT_EQ(scene.time().time, 0.0);
    EXPECT_GT(scene.time().unscaledTime, 0.49);
}

TEST(Lifecycle, DisabledComponentGetsNoUpdatesAndReenableRestartsNothing) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    Probe& probe = AddProbe(scene.CreateObject("P"), journal);
    scene.Step(1.0f / 60.0f);
    probe.SetEnabled(false);
    // Cleared after SetEnabled, so the OnDisable line does not count against the empty journal
    // expected below.
    journal.lines.clear();
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(journal.lines.empty());
    probe.SetEnabled(true);
    scene.Step(1.0f / 60.0f);
    // Holds whether OnEnable is logged inside SetEnabled or at the beginning of the step, as long
    // as it comes before the other hooks.
    EXPECT_EQ(journal.lines.front(), "P.OnEnable");
    EXPECT_TRUE(Only(journal, "Start").empty()) << "Start runs once";
}

// Awake depends on the object being active, not on the component being enabled. OnEnable, Start
// and the updates need both.
TEST(Lifecycle, ComponentDisabledBeforeLoadIsAwakenedButNotEnabledOrStarted) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    Probe& probe = AddProbe(scene.CreateObject("P"), journal);
    probe.SetEnabled(false);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"P.Awake"}));
}

TEST(Lifecycle, InactiveObjectWakesOnlyWhenActivated) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    GameObject& parent = scene.CreateObject("Parent");
    GameObject& child = scene.CreateObject("Child", &parent.transform());
    AddProbe(child, journal);
    // Only the parent's own flag changes. The child keeps activeSelf true but is inactive through
    // its parent, and that is enough to hold back even Awake.
    parent.SetActive(false);
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    parent.SetActive(true);
    // No step in between: the scene is already running, so SetActive itself wakes the child's
    // components. Start still waits for the next frame.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Child.Awake", "Child.OnEnable"}));
    scene.Step(1.0f / 60.0f);
    // Guards the index below; the first two lines are the Awake and OnEnable checked above.
    ASSERT_GE(journal.lines.size(), 3u);
    EXPECT_EQ(journal.lines[2], "Child.Start");

    journal.lines.clear();
    parent.SetActive(false);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Child.OnDisable"}));
}

TEST(Lifecycle, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    GameObject& object = scene.CreateObject("P");
    // Puts the scene into its running state first; otherwise the probe would wait for activation
    // instead of waking inside AddComponent.
    scene.Step(1.0f / 60.0f);
    AddProbe(object, journal);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"P.Awake", "P.OnEnable"}));
    scene.Step(1.0f / 60.0f);
    ASSERT_GE(journal.lines.size(), 3u);
    EXPECT_EQ(journal.lines[2], "P.Start");
}

TEST(Lifecycle, DestructionIsDeferredToTheEndOfTheFrame) {
    Journal journal;  // outlives the scene, which reports its unload
    Scene scene;
    GameObject& doomed = scene.CreateObject("D");
    GameObject& child = scene.CreateObject("DC", &doomed.transform());
    AddProbe(doomed, journal);
    AddProbe(child, journal);
    // A Ref turns false once its object is gone, so it can be tested after the destruction, when
    // the plain references must no longer be used.
    Ref<GameObject> ref(doomed);
    Ref<GameObject> childRef(child);
    scene.Step(1.0f / 60.0f);
    journal.lines.clear();

    // Called between frames, so the request is carried out at the end of the next Step. Until then
    // the object exists but is left out of that frame's updates.
    scene.Destroy(doomed);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    scene.Step(1.0f / 60.0f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef) << "children go with their parent";
    // The bare suffix covers FixedUpdate, Update and LateUpdate at once.
    EXPECT_EQ(Only(journal, "Update").size(), 0u) << "a doomed object gets no more updates";
    EXPECT_EQ(Only(journal, "OnDestroy"),
              (std::vector<std::string>{"D.OnDestroy", "DC.OnDestroy"}));
    EXPECT_EQ(scene.Find("D"), nullptr);
}

// Both requests are pending in the same frame and both cover the probe. Its OnDisable and
// OnDestroy must still run once each.
TEST(Lifecycle, AComponentDestroyedWithItsObjectInOneFrameIsDestroyedOnce) {
    Journal journal;
    Scene scene;
    GameObject& doomed = scene.CreateObject("D");
    Probe& probe = AddProbe(doomed, journal);
    scene.Step(1.0f / 60.0f);
    journal.lines.clear();

    scene.Destroy(probe);
    scene.Destroy(doomed);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(Only(journal, "OnDestroy"), std::vector<std::string>{"D.OnDestroy"});
    EXPECT_EQ(Only(journal, "OnDisable"), std::vector<std::string>{"D.OnDisable"});
}

// At 1/60 s a frame, 29 frames make about 0.483 s, short of the 0.5 s delay; the 30th reaches it
// and the object goes in that same step.
TEST(Lifecycle, DelayedDestroyWaitsScaledTime) {
    Scene scene;
    GameObject& object = scene.CreateObject("Effect");
    Ref<GameObject> ref(object);
    scene.Destroy(object, 0.5f);
    for (int i = 0; i < 29; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ref);
    scene.Step(1.0f / 60.0f);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, UpdateOnlyComponentsDoNotSlowTheHooksTheyLack) {
    Scene scene;
    auto& counter = scene.CreateObject("C").AddComponent<Counter>();
    for (int i = 0; i < 3; ++i)
        scene.Step(1.0f / 60.0f);
    EXPECT_EQ(counter.updates, 3);
}

// The search follows scene order and skips a component that is disabled or whose object is
// inactive. With neither candidate left it returns null.
TEST(Lifecycle, FindObjectOfTypeReturnsFirstEnabledOnActiveObject) {
    Scene scene;
    auto& first = scene.CreateObject("First").AddComponent<Counter>();
    auto& second = scene.CreateObject("Second").AddComponent<Counter>();
    scene.Activate();
    EXPECT_EQ(scene.FindObjectOfType<Counter>(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(scene.FindObjectOfType<Counter>(), &second);
    // The second counter itself stays enabled; its inactive object alone rules it out.
    second.gameObject().SetActive(false);
    EXPECT_EQ(scene.FindObjectOfType<Counter>(), nullptr);
}

// Records the focus values in the order they arrive, so a lost, repeated or swapped message shows.
class Focus : public Component {
public:
    static constexpr std::string_view kTypeName = "Focus";
    static void Declare(Declaration<Focus>&) {}
    std::vector<bool> seen;
    void OnApplicationFocus(bool hasFocus) override { seen.push_back(hasFocus); }
};

TEST(Lifecycle, ApplicationFocusReachesStartedActiveComponents) {
    Scene scene;
    auto& focus = scene.CreateObject("F").AddComponent<Focus>();
    // One frame lets the component start, so that it is due the messages sent next.
    scene.Step(1.0f / 60.0f);
    scene.SendApplicationFocus(false);
    scene.SendApplicationFocus(true);
    EXPECT_EQ(focus.seen, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace stackfort

namespace stackfort {
namespace {

// World services made on first use: one may be asked for from inside another's hook.
struct Late : SceneSystem {
    explicit Late(Scene&) {}
    void OnFixedStep(float) override { ++steps; }
    int steps = 0;
};
// Asks for Late in each fixed step. The first request creates it and later ones find the same
// instance, which is why its count can build up.
struct Early : SceneSystem {
    explicit Early(Scene& scene) : scene_(scene) {}
    // The list of systems grows (and moves) while the scene walks it.
    void OnFixedStep(float) override { scene_.System<Late>(); }
    Scene& scene_;
};

TEST(Lifecycle, ASystemCreatedInsideAHookJoinsFromTheNextHook) {
    Scene scene;
    scene.System<Early>();
    // A step of 0.02 s holds exactly one fixed step. Early's hook creates Late during it, and the
    // walk already under way must not call the newcomer.
    scene.Step(0.02f);
    // FindSystem only looks, so a non-null result proves that the hook made the system and not
    // this check.
    ASSERT_NE(scene.FindSystem<Late>(), nullptr);
    EXPECT_EQ(scene.FindSystem<Late>()->steps, 0) << "not in the step that made it";
    scene.Step(0.02f);
    EXPECT_EQ(scene.FindSystem<Late>()->steps, 1);
}

}  // namespace
}  // namespace stackfort
