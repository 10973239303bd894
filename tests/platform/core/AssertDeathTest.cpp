// Programmer errors the runtime asserts on: each one aborts with where and what, instead of
// corrupting the scene and crashing later. Only with assertions compiled in (debug, sanitize).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Assert.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Event.h"
#include "platform/core/Scene.h"
#include "tests/platform/core/AssertionDeathTest.h"

namespace stackfort {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The component that most tests misuse. Ping does nothing but is declared as an operation, so that
// it can also be found by name and called through the type information.
class Pinger : public Component {
public:
    static constexpr std::string_view kTypeName = "Pinger";
    static void Declare(Declaration<Pinger>& d) { d.Operation("Ping", &Pinger::Ping); }
    void Ping() {}
    // Never finishes: it waits again after each resume, so a test always has a routine still
    // waiting when it ends the owner's life.
    Routine Frames() {
        while (true)
            co_await NextFrame();
    }
};

// Related to Pinger only through Component, which makes it a target of the wrong kind.
class Other : public Component {
public:
    static constexpr std::string_view kTypeName = "Other";
    static void Declare(Declaration<Other>&) {}
};

// Declared under a name already taken.
class Impostor : public Component {
public:
    static constexpr std::string_view kTypeName = "Pinger";
    static void Declare(Declaration<Impostor>&) {}
};

// Holds a plain pointer to a component of its object and uses it while it is itself destroyed,
// after that component's destruction has taken effect.
class Mourner : public Component {
public:
    static constexpr std::string_view kTypeName = "Mourner";
    static void Declare(Declaration<Mourner>&) {}
    Pinger* pinger = nullptr;
    // Must be set before the object is destroyed, as calling an empty std::function throws.
    std::function<void(Pinger&)> use;
    void OnDestroy() override { use(*pinger); }
};

// Runs a frame from inside its update.
class Nested : public Component {
public:
    static constexpr std::string_view kTypeName = "Nested";
    static void Declare(Declaration<Nested>&) {}
    // Step calls Update, which calls Step again on the same scene before the outer call has
    // returned.
    void Update() override { scene().Step(kFrame); }
};

// One fixture under several names, so that results are grouped by subject. The names end in
// DeathTest because googletest runs such suites before the others.
struct SceneAssertionDeathTest : AssertionDeathTest {
    Scene scene;
};
using ComponentDeathTest = SceneAssertionDeathTest;
using RoutineDeathTest = SceneAssertionDeathTest;
using ReferenceDeathTest = SceneAssertionDeathTest;
using SceneDeathTest = SceneAssertionDeathTest;

TEST_F(ComponentDeathTest, AnyUseAfterItsDestructionAborts) {
    // Each operation string is the start of the expected message, as in "Invoke on Pinger of Site
    // after its destruction", so it has to match the name the assertion prints.
    const struct {
        const char* operation;
        std::function<void(Pinger&)> use;
    } cases[] = {
        {"StartRoutine", [](Pinger& p) { p.StartRoutine(p.Frames()); }},
        {"Invoke", [](Pinger& p) { p.Invoke(&Pinger::Ping, 1.0f); }},
        {"CancelInvoke", [](Pinger& p) { p.CancelInvoke(); }},
        {"StopAllRoutines", [](Pinger& p) { p.StopAllRoutines(); }},
        {"SetEnabled", [](Pinger& p) { p.SetEnabled(false); }},
    };
    for (const auto& c : cases) {
        // The whole life of the object is inside the statement, which runs in a child process, so
        // the parent's scene stays empty for the next case. Mourner is added after Pinger so that
        // its OnDestroy comes second. The first step brings both to life, and the second carries
        // out the destruction.
        EXPECT_DEATH(
            {
                GameObject& object = scene.CreateObject("Site");
                Pinger& pinger = object.AddComponent<Pinger>();
                Mourner& mourner = object.AddComponent<Mourner>();
                mourner.pinger = &pinger;
                mourner.use = c.use;
                scene.Step(kFrame);
                scene.Destroy(object);
                scene.Step(kFrame);
            },
            std::string(c.operation) + " on Pinger of Site after its destruction")
            << c.operation;
    }
}

TEST_F(ComponentDeathTest, AnOperationCalledByNameOnADestroyedTargetAborts) {
    Pinger& pinger = scene.CreateObject("Site").AddComponent<Pinger>();
    // Looked up in advance, so that the statement below tests the call through the stored
    // operation and not the lookup.
    const OperationInfo& ping = *TypeInfo::Of<Pinger>().FindOperation("Ping");
    // MarkDestroyed sets the state without freeing the component, so the check still reads valid
    // memory. The mark is made in the child process alone.
    EXPECT_DEATH(
        {
            pinger.MarkDestroyed();
            ping.call(pinger, Value{});
        },
        "an operation of Pinger called on a destroyed target");
}

TEST_F(ComponentDeathTest, TwoTypesUnderOneNameAbort) {
    ComponentRegistry registry;
    // Registered outside the death statement: the first use of the name must succeed, and only the
    // second may abort.
    registry.Add<Pinger>();
    EXPECT_DEATH(registry.Add<Impostor>(), "two component types are declared as Pinger");
}

// The scene stops a component's routines when it destroys it; an owner whose life ends any other
// way leaves a routine that would run on freed memory.
TEST_F(RoutineDeathTest, ARoutineResumedAfterItsOwnerDiedAborts) {
    Pinger& pinger = scene.CreateObject("Site").AddComponent<Pinger>();
    scene.Step(kFrame);
    // Leaves the routine waiting for the next frame. The statement then marks the owner directly
    // instead of calling Destroy, which would stop the routine and leave nothing to resume.
    pinger.StartRoutine(pinger.Frames());
    EXPECT_DEATH(
        {
            pinger.MarkDestroyed();
            scene.Step(kFrame);
        },
        "a routine resumed after its owner was destroyed");
}

TEST_F(RoutineDeathTest, ARoutineRunOutsideStartRoutineAbortsAtItsFirstWait) {
    Pinger& pinger = scene.CreateObject("Site").AddComponent<Pinger>();
    // Release hands over the bare coroutine, and resume runs its body up to the first co_await. No
    // owner was ever attached there, because StartRoutine was passed by.
    EXPECT_DEATH(pinger.Frames().Release().resume(), "a routine waited outside StartRoutine");
}

TEST_F(RoutineDeathTest, StartingAMovedFromRoutineAborts) {
    Pinger& pinger = scene.CreateObject("Site").AddComponent<Pinger>();
    scene.Step(kFrame);
    Routine routine = pinger.Frames();
    // The move leaves routine empty while taken keeps the coroutine, so the call below is handed
    // nothing to start.
    Routine taken = std::move(routine);
    EXPECT_DEATH(pinger.StartRoutine(std::move(routine)), "Site/Pinger: StartRoutine of an empty");
}

TEST_F(RoutineDeathTest, AHandleStoppedInAnotherSceneAborts) {
    Pinger& pinger = scene.CreateObject("Site").AddComponent<Pinger>();
    scene.Step(kFrame);
    // The routine is still running and the handle valid, so the scene of the component asked to
    // stop it is the thing that is wrong.
    RoutineHandle handle = pinger.StartRoutine(pinger.Frames());
    Scene other;
    Pinger& stranger = other.CreateObject("Stranger").AddComponent<Pinger>();
    EXPECT_DEATH(stranger.StopRoutine(handle), "a routine handle stopped in another scene");
}

TEST_F(ReferenceDeathTest, ABindingToATargetOfTheWrongKindAbortsWhenRaised) {
    GameObject& object = scene.CreateObject("Site");
    Other& other = object.AddComponent<Other>();
    Event event;
    // Pairs an Other with an operation of Pinger. Building the binding is allowed; the kind is
    // checked when the event is raised, before Ping could run on an object that is not a Pinger.
    event.Bindings().push_back(
        EventBinding{Ref<Object>(other), TypeInfo::Of<Pinger>().FindOperation("Ping"), {}, false});
    EXPECT_DEATH(event.Invoke(), "a reference of the wrong kind: Pinger expected");
}

TEST_F(ReferenceDeathTest, ACastToTheWrongKindAborts) {
    GameObject& object = scene.CreateObject("Site");
    EXPECT_DEATH(ObjectCast<Pinger>(&object), "a reference of the wrong kind: Pinger expected");
    // The cast aborts only for an object of another kind: a matching one comes back unchanged, and
    // null stays null.
    EXPECT_EQ(ObjectCast<GameObject>(&object), &object);
    EXPECT_EQ(ObjectCast<Pinger>(nullptr), nullptr);
}

TEST_F(ReferenceDeathTest, DereferencingADestroyedReferenceAborts) {
    GameObject& object = scene.CreateObject("Site");
    Ref<Pinger> pinger(object.AddComponent<Pinger>());
    scene.Destroy(object);
    // Destroy takes full effect in this step. The Ref must then notice that its target is gone,
    // where a plain pointer would dangle.
    scene.Step(kFrame);
    EXPECT_DEATH(pinger->Ping(), "dereferenced a null or destroyed reference");
}

TEST_F(SceneDeathTest, AFrameRunFromInsideAFrameAborts) {
    scene.CreateObject("Loop").AddComponent<Nested>();
    EXPECT_DEATH(scene.Step(kFrame), "Scene::Step called from inside a frame");
}

TEST_F(SceneDeathTest, MoreLayersThanTheMaskHoldsAbort) {
    std::vector<std::string> names;
    // The <= is intended: it makes kMaxLayers + 1 names, one too many, hence the 33 in the
    // message.
    for (int i = 0; i <= Scene::kMaxLayers; ++i)
        names.push_back("Layer" + std::to_string(i));
    EXPECT_DEATH(scene.SetLayers(names), "33 layers, not 1 to 32");
    // The lower bound: a scene needs at least one layer.
    EXPECT_DEATH(scene.SetLayers({}), "0 layers, not 1 to 32");
}

TEST_F(SceneDeathTest, AParentInAnotherSceneAborts) {
    Scene other;
    GameObject& stranger = other.CreateObject("Stranger");
    // The two objects differ in their scenes, and the message has to name both, child first.
    GameObject& child = scene.CreateObject("Child");
    EXPECT_DEATH(child.transform().SetParent(&stranger.transform(), false),
                 "Child parented to Stranger of another scene");
}

}  // namespace
}  // namespace stackfort
