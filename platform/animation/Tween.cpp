/*
 * Interpolates position and alpha from one elapsed-time counter: OnEnable captures the start and
 * applies the first pose at once, then Update advances the counter and reapplies.
 */
#include "platform/animation/Tween.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/ui/CanvasGroup.h"

namespace stackfort {

void Tween::Declare(Declaration<Tween>& d) {
    d.Field("move", &Tween::move)
        .Field("duration", &Tween::duration)
        .Min(0)
        .Field("fromAlpha", &Tween::fromAlpha)
        .Range(0, 1)
        .Field("toAlpha", &Tween::toAlpha)
        .Range(0, 1)
        .Field("group", &Tween::group);
}

void Tween::OnEnable() {
    start_ = transform().localPosition();
    elapsed_ = 0.0f;
    Apply();
}

void Tween::Update() {
    if (elapsed_ >= duration) return;
    // The last step may overshoot, as 0.99 plus 0.02 with duration 1, but Progress clamps 1.01 to
    // 1, so the object lands on start_ + move.
    elapsed_ += scene().time().deltaTime;
    Apply();
}

float Tween::Progress() const {
    return duration > 0.0f ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
}

void Tween::Apply() {
    const float t = Progress();
    transform().SetLocalPosition(start_ + move * t);
    if (group) group->alpha = fromAlpha + (toAlpha - fromAlpha) * t;
}

}  // namespace stackfort
