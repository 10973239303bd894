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

int Fallen(const WaveController& waves) {
    return waves.FallenUnits(TypeBot::Player) + waves.FallenUnits(TypeBot::Enemy);
}

}  // namespace

void PlayWatchdog::Stretch::Extend(bool on, double seconds) {
    current = on ? current + seconds : 0.0;
    longest = std::max(longest, current);
}

void PlayWatchdog::Observe(Scene& scene, double frameSeconds) {
    const WaveController* waves = scene.FindObjectOfType<WaveController>();
    // The loading scene, or a scene with no waves: nothing to watch yet.
    if (!started_ && !(waves && MovesOn(*waves))) return;
    started_ = true;
    stall_.Extend(!waves || !MovesOn(*waves), frameSeconds);
    // A scene load starts the counts again; a change in them is a unit fallen either way.
    const int fallen = waves ? Fallen(*waves) : fallenSeen_;
    const bool quiet = fallen == fallenSeen_;
    fallenSeen_ = fallen;
    // A window over the battle (the lose window freezes it) is the player's turn, not a lull.
    lull_.Extend(waves && waves->IsStartWave() && !waves->IsStartTimer() &&
                     waves->ShownWindow().empty() && quiet,
                 frameSeconds);
}

std::string PlayWatchdog::Describe() const {
    if (!started_) return "no countdown yet";
    return fmt::format("longest stall {:.1f} s, longest battle lull {:.1f} s", stall_.longest,
                       lull_.longest);
}

}  // namespace stackfort
