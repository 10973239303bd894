#include "app/PlayWatchdog.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Scene.h"
#include "waves/WaveController.h"

namespace stackfort {

namespace {

bool MovesOn(const WaveController& waves) {
    return waves.IsCountdownRunning() || waves.IsStartWave() || !waves.ShownWindow().empty();
}

}  // namespace

void PlayWatchdog::Observe(Scene& scene, double frameSeconds) {
    const WaveController* waves = scene.FindObjectOfType<WaveController>();
    // The loading scene, or a scene with no waves: nothing to watch yet.
    if (!started_ && !(waves && MovesOn(*waves))) return;
    started_ = true;
    if (waves && MovesOn(*waves)) {
        current_ = 0.0;
        return;
    }
    current_ += frameSeconds;
    longest_ = std::max(longest_, current_);
}

std::string PlayWatchdog::Describe() const {
    if (!started_) return "no countdown yet";
    return fmt::format("longest stall {:.1f} s", longest_);
}

}  // namespace stackfort
