/*
 * Checks when routines run within a frame and what ends them, by stepping a scene at a fixed 60
 * frames a second. The fixture builds a scene with one Host and steps it once, so a routine
 * started right after that begins in frame 1. The Host's routines append what they did and the
 * frame number to its log, and the tests compare that log after a number of steps. LateUpdate
 * writes there too, which marks its place in the frame; tests that don't need it filter it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

// Six frames make 0.1 seconds, the base of the frame counts below.
constexpr float kFrame = 1.0f / 60.0f;

// A component whose routines write what they do, with the frame they did it in.
class Host : public Component {
public:
    static constexpr std::string_view kTypeName = "Host";
    static void Declare(Declaration<Host>&) {}

    std::vector<std::string> log;
    RoutineHandle handle;
    int pings = 0;

    void Mark(const std::string& what) {
        log.push_back(what + "@" + std::to_string(scene().time().frameCount));
    }
    void Ping() { ++pings; }
    void LateUpdate() override { Mark("late"); }

    Routine WaitSeconds(float seconds) {
        Mark("begin");
        co_await Wait(seconds);
        Mark("waited");
    }
    Routine Frames() {
        co_await NextFrame();
        Mark("next");
        co_await EndOfFrame();
        Mark("end");
    }
    Routine Forever() {
        while (true) {
            co_await Wait(0.1f);
            Mark("tick");
        }
    }
    Routine StopSelf() {
        co_await NextFrame();
        Mark("before");
        // StopRoutine is a plain call and can't suspend its caller, so the routine runs on to the
        // next co_await and stays there; "after" must not be logged.
        StopRoutine(handle);
        co_await NextFrame();
        Mark("after");
    }
    Routine RestartAtEndOfFrame(int times) {
        co_await EndOfFrame();
        Mark("end");
        // Started while an end-of-frame routine is being resumed; the new one must not join the
        // same round, or all the marks would land in one frame.
        if (times > 1) StartRoutine(RestartAtEndOfFrame(times - 1));
    }
    Routine Child() {
        co_await Wait(0.05f);
        Mark("child");
    }
    Routine Parent() {
        co_await Child();
        Mark("parent");
    }
};

struct RoutineFixture : ::testing::Test {
    Scene scene;
    // Uses scene in its initializer, so it must stay declared after it: members are initialized in
    // declaration order.
    Host& host = scene.CreateObject("H").AddComponent<Host>();
    RoutineFixture() { scene.Step(kFrame); }  // started: frame 1
    std::vector<std::string> Without(const std::string& skipped) const {
        std::vector<std::string> kept;
        for (const auto& line : host.log) {
            if (!line.starts_with(skipped)) kept.push_back(line);
        }
        return kept;
    }
};

TEST_F(RoutineFixture, RunsAtOnceToItsFirstWaitThenResumesAfterScaledSeconds) {
    host.StartRoutine(host.WaitSeconds(0.5f));
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"begin@1"}));
    for (int i = 0; i < 40; ++i)
        scene.Step(kFrame);
    // Frame 1 at t=1/60; t reaches 1/60 + 0.5 at frame 31.
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"begin@1", "waited@31"}));
}

TEST_F(RoutineFixture, WaitsStandStillWhileTimeScaleIsZero) {
    host.StartRoutine(host.WaitSeconds(0.1f));
    scene.time().timeScale = 0.0f;
    for (int i = 0; i < 100; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"begin@1"}));
    scene.time().timeScale = 1.0f;
    for (int i = 0; i < 6; ++i)
        scene.Step(kFrame);
    // Frames are still counted while time stands still: 1 + 100 paused + 6 running makes 107.
    EXPECT_EQ(Without("late").back(), "waited@107");
}

TEST_F(RoutineFixture, ZeroSecondWaitResumesOnTheNextFrame) {
    host.StartRoutine(host.WaitSeconds(0.0f));
    scene.Step(kFrame);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"begin@1", "waited@2"}));
}

TEST_F(RoutineFixture, NextFrameResumesAfterUpdateAndEndOfFrameAfterLateUpdate) {
    // Drops the late@1 left by the fixture's own step, since this test compares the unfiltered
    // log.
    host.log.clear();
    host.StartRoutine(host.Frames());
    scene.Step(kFrame);
    EXPECT_EQ(host.log, (std::vector<std::string>{"next@2", "late@2", "end@2"}));
}

TEST_F(RoutineFixture, RepeatingWaitTicksEveryTenthOfASecond) {
    host.StartRoutine(host.Forever());
    for (int i = 0; i < 60; ++i)
        scene.Step(kFrame);
    // 60 frames are one second, so ten ticks, one every six frames. Rounding in the clock must not
    // add up to a lost tick.
    EXPECT_EQ(Without("late").size(), 10u);
}

TEST_F(RoutineFixture, StopByHandleAndStopAll) {
    host.handle = host.StartRoutine(host.Forever());
    RoutineHandle second = host.StartRoutine(host.Forever());
    EXPECT_TRUE(host.handle.IsRunning());
    host.StopRoutine(host.handle);
    EXPECT_FALSE(host.handle.IsRunning());
    for (int i = 0; i < 12; ++i)
        scene.Step(kFrame);
    // 12 frames are 0.2 seconds, two ticks; with both routines running there would be four.
    EXPECT_EQ(Without("late").size(), 2u) << "only the second one ticks";
    host.StopAllRoutines();
    EXPECT_FALSE(second.IsRunning());
    for (int i = 0; i < 12; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(Without("late").size(), 2u);
    EXPECT_EQ(scene.routines().Count(), 0u) << "stopped routines are freed";
}

TEST_F(RoutineFixture, DisablingTheComponentKeepsItsRoutines) {
    host.StartRoutine(host.Forever());
    host.SetEnabled(false);
    for (int i = 0; i < 12; ++i)
        scene.Step(kFrame);
    // Two ticks in 0.2 seconds, the same as when enabled; deactivating the whole object ends the
    // routine instead.
    EXPECT_EQ(Without("late").size(), 2u);
}

TEST_F(RoutineFixture, DeactivatingTheObjectStopsItsRoutinesForGood) {
    RoutineHandle handle = host.StartRoutine(host.Forever());
    host.gameObject().SetActive(false);
    EXPECT_FALSE(handle.IsRunning());
    host.gameObject().SetActive(true);
    for (int i = 0; i < 12; ++i)
        scene.Step(kFrame);
    // Turning the object back on revives nothing; the routine would have to be started again.
    EXPECT_TRUE(Without("late").empty());
}

TEST_F(RoutineFixture, CannotStartOnAnInactiveObject) {
    host.gameObject().SetActive(false);
    LogCapture log;
    RoutineHandle handle = host.StartRoutine(host.WaitSeconds(0.1f));
    EXPECT_FALSE(handle.IsRunning());
    // The body did not run even to its first wait, or begin@1 would be here.
    EXPECT_TRUE(Without("late").empty());
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.records()[0].source, "H/Host");
    EXPECT_NE(log.records()[0].message.find("while inactive"), std::string::npos);
}

TEST_F(RoutineFixture, RoutineOfADestroyedObjectNeverResumes) {
    host.StartRoutine(host.Frames());
    Ref<Host> ref(host);
    scene.Destroy(host.gameObject());
    // The routine was waiting for this frame; resuming it would touch the destroyed host through
    // its this pointer.
    scene.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(scene.routines().Count(), 0u);
}

TEST_F(RoutineFixture, RoutineThatStopsItselfFinishesItsStepAndNeverResumes) {
    host.handle = host.StartRoutine(host.StopSelf());
    for (int i = 0; i < 3; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"before@2"}));
}

TEST_F(RoutineFixture, RoutineStartedFromAnEndOfFrameRoutineWaitsForTheNextFrameEnd) {
    host.StartRoutine(host.RestartAtEndOfFrame(3));
    for (int i = 0; i < 4; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"end@2", "end@3", "end@4"}));
}

TEST_F(RoutineFixture, AwaitingARoutineWaitsUntilItHasFinished) {
    host.StartRoutine(host.Parent());
    for (int i = 0; i < 5; ++i)
        scene.Step(kFrame);
    // 0.05 seconds are three frames, so the child ends in frame 4, and the parent goes on in that
    // same frame.
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"child@4", "parent@4"}));
}

TEST_F(RoutineFixture, StoppingAParentStopsTheRoutineItAwaits) {
    host.StartRoutine(host.Parent());
    host.StopAllRoutines();
    for (int i = 0; i < 5; ++i)
        scene.Step(kFrame);
    EXPECT_TRUE(Without("late").empty());
}

TEST_F(RoutineFixture, WaitUntilIsCheckedFromTheNextFrameOn) {
    bool ready = true;
    // The lambda must be a named variable that outlives the routine: the coroutine reads its
    // captures through the closure object after resuming.
    auto routine = [&]() -> Routine {
        co_await WaitUntil([&] { return ready; });
        host.Mark("ready");
    };
    host.StartRoutine(routine());
    EXPECT_TRUE(Without("late").empty());
    scene.Step(kFrame);
    EXPECT_EQ(Without("late"), (std::vector<std::string>{"ready@2"}));
}

TEST_F(RoutineFixture, InvokeCallsTheMemberFunctionAfterItsDelay) {
    host.Invoke(&Host::Ping, 0.5f);
    EXPECT_TRUE(host.IsInvoking());
    // 0.5 seconds are 30 frames: one short of the delay, nothing is called yet.
    for (int i = 0; i < 29; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(host.pings, 0);
    scene.Step(kFrame);
    EXPECT_EQ(host.pings, 1);
    EXPECT_FALSE(host.IsInvoking());
}

TEST_F(RoutineFixture, CancelInvokeDropsPendingCalls) {
    host.Invoke(&Host::Ping, 0.1f);
    host.CancelInvoke();
    for (int i = 0; i < 20; ++i)
        scene.Step(kFrame);
    EXPECT_EQ(host.pings, 0);
}

}  // namespace
}  // namespace stackfort
