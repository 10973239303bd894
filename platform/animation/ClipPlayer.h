#pragma once

#include <string>

#include "platform/core/Component.h"

namespace stackfort {

// Plays one named clip (a looping idle motion, a flashing) for the renderer to pose from.
// With playAutomatically it starts from the beginning each time it is enabled; disabling it
// stops it. Time is scaled game time.
class ClipPlayer : public Component {
public:
    static constexpr std::string_view kTypeName = "ClipPlayer";
    static void Declare(Declaration<ClipPlayer>& d);

    std::string clip;
    float length = 1.0f;  // seconds
    bool loop = true;
    float speed = 1.0f;
    bool playAutomatically = true;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the current cycle, and that as a fraction of the length (0..1).
    float time() const { return time_; }
    float normalizedTime() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool playing_ = false;
    float time_ = 0.0f;
};

}  // namespace stackfort
