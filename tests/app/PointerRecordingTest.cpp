/*
 * Records pointer events to a text file and plays them back, checking that each event returns at
 * the same frame, position and phase. Most tests load a recording, let PointerReplay queue the
 * events of a frame just before the scene steps it, and collect what the UiSystem observer sees as
 * Seen values. The files come either from a PointerRecorder attached to a scene or from text
 * written by hand, which also covers the refused forms. The fixture gives each test its own file
 * and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/PointerRecording.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

// One event with the frame it was queued for. Equality is exact, floats included, so a position
// must survive the trip through text unchanged; 130.5 has an exact binary form.
struct Seen {
    uint64_t frame;
    int id;
    glm::vec2 position;
    PointerPhase phase;
    bool operator==(const Seen&) const = default;
};

struct RecordingFixture : ::testing::Test {
    std::filesystem::path file = std::filesystem::temp_directory_path() / UniqueName();
    // Runs while a test is current, as GoogleTest builds the fixture inside the test. The process
    // id keeps parallel test processes from sharing a file.
    static std::string UniqueName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized tests have names such as AreRefusedWithTheirLine/3; the slash would
        // otherwise name a directory that does not exist.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        return "stackfort-pointer-" + std::to_string(::getpid()) + "-" + name + ".txt";
    }
    // Removing a file that was never written is no error, which the missing file test relies on.
    ~RecordingFixture() override { std::filesystem::remove(file); }
    // Binary mode keeps \r\n as given, and the temporary stream is closed before the caller goes
    // on to load the file.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

TEST_F(RecordingFixture, ReplayQueuesTheRecordedEventsBeforeTheSameFrames) {
    // Lives outside the block because it is compared at the end; the recorder ends with the block,
    // before the file is loaded.
    std::vector<Seen> recorded;
    {
        Scene scene;
        scene.System<UiSystem>().SetScreenSize({540, 960});
        std::string error;
        auto recorder = PointerRecorder::Create(file, error);
        ASSERT_TRUE(recorder) << error;
        recorder->Attach(scene);
        UiSystem& ui = scene.System<UiSystem>();
        scene.Step(1.0f / 60.0f);
        ui.QueuePointer(0, {100, 200}, PointerPhase::Down);
        scene.Step(1.0f / 60.0f);
        scene.Step(1.0f / 60.0f);
        ui.QueuePointer(0, {130.5f, 210}, PointerPhase::Move);
        ui.QueuePointer(1, {10, 10}, PointerPhase::Down);
        scene.Step(1.0f / 60.0f);
        // No step follows this event, yet it is expected in the file: frames 1, 3, 3 and 4 are the
        // counts of steps done when each event was queued.
        ui.QueuePointer(0, {130.5f, 210}, PointerPhase::Up);
        recorded = {{1, 0, {100, 200}, PointerPhase::Down},
                    {3, 0, {130.5f, 210}, PointerPhase::Move},
                    {3, 1, {10, 10}, PointerPhase::Down},
                    {4, 0, {130.5f, 210}, PointerPhase::Up}};
    }
    std::string error;
    auto replay = PointerReplay::Load(file, error);
    ASSERT_TRUE(replay) << error;
    Scene scene;
    std::vector<Seen> replayed;
    scene.System<UiSystem>().SetPointerObserver([&](int id, glm::vec2 p, PointerPhase phase) {
        replayed.push_back({scene.time().frameCount, id, p, phase});
    });
    // Frames 0 to 5 go past the last event at frame 4, so the replay has nothing left to queue.
    for (int i = 0; i < 6; ++i) {
        replay->QueueFrame(scene, scene.time().frameCount);
        scene.Step(1.0f / 60.0f);
    }
    EXPECT_EQ(replayed, recorded);
    EXPECT_TRUE(replay->Finished());
    // The test never sizes this scene itself; the expected size is the one the recording was made
    // with.
    EXPECT_EQ(scene.System<UiSystem>().screenSize(), glm::vec2(540, 960));
}

// A restart loads a new scene whose own frames start again at 0: the recording keeps counting
// frames of play, writes its header once and replays across the restart.
TEST_F(RecordingFixture, ARecordingSpansARestart) {
    uint64_t played = 0;
    std::vector<Seen> recorded;
    {
        std::string error;
        auto recorder = PointerRecorder::Create(file, error);
        ASSERT_TRUE(recorder) << error;
        for (int scenes = 0; scenes < 2; ++scenes) {
            Scene scene;
            scene.System<UiSystem>().SetScreenSize({540, 960});
            // The recorder outlives both scenes and is attached to each in turn. The counter is
            // read through the reference at each event, so it must stay alive as long as the scene
            // can report one.
            recorder->Attach(scene, [&] { return played; });
            for (int frame = 0; frame < 3; ++frame, ++played) {
                if (frame == 1)
                    scene.System<UiSystem>().QueuePointer(0, {5, 6}, PointerPhase::Down);
                scene.Step(1.0f / 60.0f);
            }
        }
        // The second scene's event is at its own frame 1, but three frames were played before it:
        // 3 + 1 = 4.
        recorded = {{1, 0, {5, 6}, PointerPhase::Down}, {4, 0, {5, 6}, PointerPhase::Down}};
    }
    std::string error;
    auto replay = PointerReplay::Load(file, error);
    ASSERT_TRUE(replay) << error;
    std::vector<Seen> replayed;
    played = 0;
    for (int scenes = 0; scenes < 2; ++scenes) {
        Scene scene;
        scene.System<UiSystem>().SetPointerObserver([&](int id, glm::vec2 p, PointerPhase phase) {
            replayed.push_back({played, id, p, phase});
        });
        for (int frame = 0; frame < 3; ++frame, ++played) {
            // The replay is asked with the running count, not the new scene's frameCount, which
            // would be 1 again where the recording says 4.
            replay->QueueFrame(scene, played);
            scene.Step(1.0f / 60.0f);
        }
    }
    EXPECT_EQ(replayed, recorded);
    EXPECT_TRUE(replay->Finished());
}

// A window sizes the screen itself, every frame: a recording made at another size lands on the
// same spots of the window's screen, which keeps its own size.
TEST_F(RecordingFixture, UnderAWindowTheEventsAreScaledToTheWindowsScreen) {
    Write("stackfort-pointer-events 1\nscreen 1080 1920\n0 7 540 480 down\n1 7 1080 0 move\n");
    std::string error;
    auto replay = PointerReplay::Load(file, error);
    ASSERT_TRUE(replay) << error;
    // Makes the replay adapt the events to the current screen instead of imposing the recorded
    // size.
    replay->FitToScreen();
    Scene scene;
    UiSystem& ui = scene.System<UiSystem>();
    std::vector<Seen> replayed;
    ui.SetPointerObserver([&](int id, glm::vec2 p, PointerPhase phase) {
        replayed.push_back({scene.time().frameCount, id, p, phase});
    });
    for (int frame = 0; frame < 2; ++frame) {
        ui.SetScreenSize({540, 960});  // as the window does before the frame
        replay->QueueFrame(scene, scene.time().frameCount);
        scene.Step(1.0f / 60.0f);
    }
    // The window is half the recorded size both ways: 540, 480 becomes 270, 240 and 1080, 0
    // becomes 540, 0.
    EXPECT_EQ(replayed, (std::vector<Seen>{{0, 7, {270, 240}, PointerPhase::Down},
                                           {1, 7, {540, 0}, PointerPhase::Move}}));
    EXPECT_EQ(ui.screenSize(), glm::vec2(540, 960));
}

// The last line has no line ending and must still count. Its frame, 60000000000, is the highest
// accepted; the table below has 60000000001 refused.
TEST_F(RecordingFixture, AcceptsCrLfEndingsBlankLinesAndTheLastFrameOfTheLongestRun) {
    Write(
        "stackfort-pointer-events 1\r\nscreen 540 960\r\n\r\n0 0 1.5 2 down\r\n"
        "60000000000 0 3 4 up");
    std::string error;
    auto replay = PointerReplay::Load(file, error);
    ASSERT_TRUE(replay) << error;
    Scene scene;
    std::vector<Seen> replayed;
    scene.System<UiSystem>().SetPointerObserver([&](int id, glm::vec2 p, PointerPhase phase) {
        replayed.push_back({scene.time().frameCount, id, p, phase});
    });
    replay->QueueFrame(scene, scene.time().frameCount);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(replayed, (std::vector<Seen>{{0, 0, {1.5f, 2}, PointerPhase::Down}}));
    // The event at frame 60000000000 is still waiting.
    EXPECT_FALSE(replay->Finished());
    EXPECT_EQ(scene.System<UiSystem>().screenSize(), glm::vec2(540, 960));
}

// A device that never ends a line: refused after the first few hundred bytes, not read whole.
TEST_F(RecordingFixture, EndlessZerosAreRefusedAtTheFirstLine) {
    std::string error;
    EXPECT_FALSE(PointerReplay::Load("/dev/zero", error));
    EXPECT_NE(error.find("/dev/zero:1: not a pointer recording"), std::string::npos) << error;
}

// A recording's text and a part of the message it must give, starting with the line number counted
// from 1.
struct BrokenRecording {
    const char* text;
    const char* expected;
};

// RecordingFixture is already a Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BrokenRecordings : public RecordingFixture,
                         public ::testing::WithParamInterface<BrokenRecording> {};

TEST_P(BrokenRecordings, AreRefusedWithTheirLine) {
    Write(GetParam().text);
    std::string error;
    EXPECT_FALSE(PointerReplay::Load(file, error));
    // Only a part is compared, since the message also carries the file's path, which differs from
    // run to run.
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// An event line is frame, id, x, y and phase, with nothing after it, and numbers must fill their
// whole field: 1x and 540px fail. Frames may repeat but not fall, so 5 then 4 is refused.
// 18446744073709551615 fits in 64 bits but is above the frame limit. In the last case the fields
// themselves are well formed, and only the run of blanks makes the line too long.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenRecordings,
    ::testing::Values(
        BrokenRecording{"", ":1: not a pointer recording"},
        BrokenRecording{"something else 1\n", ":1: not a pointer recording"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 0 5\n", ":2: expected"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 0 1 2 tap\n",
                        ":3: unknown phase \"tap\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 0 1\n", ":3: expected"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n5 0 1 2 down\n4 0 1 2 up\n",
                        ":4: frames must not go backwards"},
        BrokenRecording{"stackfort-pointer-events 1 extra\n", ":1: not a pointer recording"},
        BrokenRecording{"stackfort-pointer-events 1x\n", ":1: not a pointer recording"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960 tall\n", ":2: expected"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540px 960\n", ":2: expected"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen inf 960\n", ":2: expected"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n-5 0 1 2 down\n",
                        ":3: frame \"-5\" is not a whole number from 0 to 60000000000"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n18446744073709551615 0 1 2 "
                        "down\n",
                        ":3: frame \"18446744073709551615\" is not a whole number"},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n60000000001 0 1 2 down\n",
                        ":3: frame \"60000000001\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1.5 0 1 2 down\n",
                        ":3: frame \"1.5\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 99999999999 1 2 down\n",
                        ":3: pointer id \"99999999999\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 0 nan 2 down\n",
                        ":3: position \"nan 2\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 0 1 2 down up\n",
                        ":3: expected"},
        BrokenRecording{"stackfort-pointer-events 1\r\nscreen 540 960\r\n1 0 1 2 down\r\n1 0 1 2 "
                        "lift\r\n",
                        ":4: unknown phase \"lift\""},
        BrokenRecording{"stackfort-pointer-events 1\nscreen 540 960\n1 0 1 2 down\n"
                        "2 0 1 2                                                             "
                        "                                                                    "
                        "                                                                    "
                        "move\n",
                        ":4: a line longer than 200 characters"}));

TEST_F(RecordingFixture, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(PointerReplay::Load(file, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace stackfort
