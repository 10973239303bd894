#include "app/HeadlessRunner.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameComponents.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kProgressEvery = 10.0;  // seconds of game time
}  // namespace

int RunHeadless(Scene& scene, SaveStore& store, const CommandLine& options,
                const std::atomic<bool>& stopRequested, const std::function<void()>& beforeFrame) {
    double nextProgress = kProgressEvery;
    // Game time stands still while the time scale is 0, so the limit counts frames of 1/60 s.
    double elapsed = 0.0;
    uint64_t frames = 0;
    auto done = [&] {
        if (stopRequested) return true;
        if (options.frames && frames >= *options.frames) return true;
        return options.seconds && elapsed + 1e-9 >= *options.seconds;
    };
    while (!done()) {
        beforeFrame();
        scene.Step(kFrame);
        store.CommitFrame();
        ++frames;
        elapsed += kFrame;
        if (elapsed + 1e-9 >= nextProgress) {
            std::printf("[%6.1f s] %s\n", elapsed, DescribeProgress(scene).c_str());
            std::fflush(stdout);
            nextProgress += kProgressEvery;
        }
    }
    std::printf("Stopped after %llu frames (%.1f s): %s\n", static_cast<unsigned long long>(frames),
                elapsed, DescribeProgress(scene).c_str());
    return 0;
}

}  // namespace stackfort
