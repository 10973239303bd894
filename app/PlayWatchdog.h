#pragma once

#include <string>

namespace stackfort {

class Scene;

// Watches the wave cycle frame by frame, in frames of unscaled time. Once a countdown has been
// asked for, the game should always be counting down, fighting a wave or showing a window that
// waits for the player (win, lose, pause): a stretch with none of them is a game that no longer
// moves on by itself (a stall). A battle with no countdown and no window up should also see units
// fall now and then: a long stretch without any (a lull) is two armies standing guard. The
// longest of each goes into the run's summary.
class PlayWatchdog {
public:
    // After each frame, with that frame's length.
    void Observe(Scene& scene, double frameSeconds);

    bool Started() const { return started_; }
    double LongestStall() const { return stall_.longest; }
    double LongestLull() const { return lull_.longest; }
    // "longest stall 1.5 s, longest battle lull 20.0 s", or that no countdown ever came.
    std::string Describe() const;

private:
    struct Stretch {
        double current = 0.0;
        double longest = 0.0;
        // Adds the frame to the stretch while `on`; otherwise the stretch ends.
        void Extend(bool on, double seconds);
    };

    bool started_ = false;
    Stretch stall_;
    Stretch lull_;
    int fallenSeen_ = -1;
};

}  // namespace stackfort
