#pragma once

#include <string>

namespace stackfort {

class Scene;

// Watches the wave cycle frame by frame. Once a countdown has been asked for, the game should
// always be counting down, fighting a wave or showing a window that waits for the player (win,
// lose, pause); a stretch with none of them is a game that no longer moves on by itself. The
// longest such stretch, in frames of unscaled time, goes into the run's summary.
class PlayWatchdog {
public:
    // After each frame, with that frame's length.
    void Observe(Scene& scene, double frameSeconds);

    bool Started() const { return started_; }
    double LongestStall() const { return longest_; }
    // "longest stall 1.5 s", or that no countdown ever came.
    std::string Describe() const;

private:
    bool started_ = false;
    double current_ = 0.0;
    double longest_ = 0.0;
};

}  // namespace stackfort
