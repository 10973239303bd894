/*
 * Runs a playhead over a clip: Play and Stop set the flag and rewind, the enable hooks call them,
 * and Update adds scaled frame time while the flag is set.
 */
#include "platform/animation/ClipPlayer.h"

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace stackfort {

void ClipPlayer::Declare(Declaration<ClipPlayer>& d) {
    d.Field("clip", &ClipPlayer::clip)
        .Field("length", &ClipPlayer::length)
        .Min(0)
        .Field("loop", &ClipPlayer::loop)
        .Field("speed", &ClipPlayer::speed)
        .Min(0)
        .Field("playAutomatically", &ClipPlayer::playAutomatically)
        .Operation("Play", &ClipPlayer::Play)
        .Operation("Stop", &ClipPlayer::Stop);
}

void ClipPlayer::Play() {
    playing_ = true;
    time_ = 0.0f;
}

void ClipPlayer::Stop() {
    playing_ = false;
    time_ = 0.0f;
}

float ClipPlayer::normalizedTime() const {
    return length > 0.0f ? math::Clamp01(time_ / length) : 0.0f;
}

void ClipPlayer::OnEnable() {
    if (playAutomatically) Play();
}

void ClipPlayer::OnDisable() {
    Stop();
}

void ClipPlayer::Update() {
    if (!playing_ || length <= 0.0f) return;
    time_ += scene().time().deltaTime * speed;
    if (loop) {
        time_ = math::Repeat(time_, length);
    } else if (time_ >= length || time_ < 0.0f) {
        // A one-shot ends on its last moment instead of rewinding: with length 2, a playhead at
        // 2.03 becomes 2, so normalizedTime keeps reading 1 until Play or Stop.
        time_ = math::Clamp(time_, 0.0f, length);
        playing_ = false;
    }
}

}  // namespace stackfort
