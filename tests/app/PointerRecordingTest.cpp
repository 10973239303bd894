#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/PointerRecording.h"
#include "platform/core/Scene.h"

namespace stackfort {
namespace {

struct Seen {
    uint64_t frame;
    int id;
    glm::vec2 position;
    PointerPhase phase;
    bool operator==(const Seen&) const = default;
};

struct RecordingFixture : ::testing::Test {
    std::filesystem::path file = std::filesystem::temp_directory_path() / UniqueName();
    static std::string UniqueName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        return "stackfort-pointer-" + std::to_string(::getpid()) + "-" + name + ".txt";
    }
    ~RecordingFixture() override { std::filesystem::remove(file); }
    void Write(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(RecordingFixture, ReplayQueuesTheRecordedEventsBeforeTheSameFrames) {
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
    for (int i = 0; i < 6; ++i) {
        replay->QueueFrame(scene);
        scene.Step(1.0f / 60.0f);
    }
    EXPECT_EQ(replayed, recorded);
    EXPECT_TRUE(replay->Finished());
    EXPECT_EQ(scene.System<UiSystem>().screenSize(), glm::vec2(540, 960));
}

struct BrokenRecording {
    const char* text;
    const char* expected;
};

class BrokenRecordings : public RecordingFixture,
                         public ::testing::WithParamInterface<BrokenRecording> {};

TEST_P(BrokenRecordings, AreRefusedWithTheirLine) {
    Write(GetParam().text);
    std::string error;
    EXPECT_FALSE(PointerReplay::Load(file, error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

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
                        ":4: frames must not go backwards"}));

TEST_F(RecordingFixture, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(PointerReplay::Load(file, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace stackfort
