/*
 * Runs the game loop without a window, with a fixed step and no waiting between frames. In each
 * pass the input goes in first, then the scene steps, the save is committed, the watchdog looks at
 * the stepped scene, and a requested scene load comes last, so that no scene is replaced halfway
 * through a frame. Wall-clock time decides just when progress is printed.
 */
#include "app/HeadlessRunner.h"

#include <chrono>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameComponents.h"
#include "app/PlayWatchdog.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneHost.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr auto kProgressEvery = std::chrono::seconds(1);  // of wall-clock time

using Clock = std::chrono::steady_clock;

}  // namespace

int RunHeadless(SceneHost& host, SaveStore& store, const CommandLine& options,
                const std::atomic<bool>& stopRequested,
                const std::function<void(Scene&)>& beforeFrame, const uint64_t& playedFrames) {
    // Game time stands still while the time scale is 0, so the limit counts frames of 1/60 s.
    double elapsed = 0.0;
    uint64_t frames = 0;
    Clock::time_point nextProgress = Clock::now() + kProgressEvery;
    auto done = [&] {
        if (stopRequested) return true;
        if (options.frames && frames >= *options.frames) return true;
        // The slack absorbs rounding in the summed frame lengths: a limit of 1 s ends after 60
        // frames. With neither limit set, the loop goes on until a stop request or a failed load.
        return options.seconds && elapsed + 1e-9 >= *options.seconds;
    };
    PlayWatchdog watchdog;
    int status = 0;
    while (!done()) {
        // Fetched anew in each pass, since ApplyPendingLoad may have put another scene in place.
        Scene& scene = *host.activeScene();
        beforeFrame(scene);
        scene.Step(kFrame);
        store.CommitFrame();
        watchdog.Observe(scene, kFrame);
        ++frames;
        elapsed += kFrame;
        if (!host.ApplyPendingLoad()) {
            status = 2;
            break;
        }
        if (const Clock::time_point now = Clock::now(); now >= nextProgress) {
            std::printf("[%6.1f s] %s\n", elapsed, DescribeProgress(*host.activeScene()).c_str());
            std::fflush(stdout);
            // Counted from now, so a slow frame is not followed by a burst of overdue lines.
            nextProgress = now + kProgressEvery;
        }
    }
    std::printf("Stopped after %llu frames (%.1f s, %llu of them played): %s; %s\n",
                static_cast<unsigned long long>(frames), elapsed,
                static_cast<unsigned long long>(playedFrames),
                DescribeProgress(*host.activeScene()).c_str(), watchdog.Describe().c_str());
    return status;
}

}  // namespace stackfort
