/*
 * Derives a burst's radius and colour from the scene time passed since it was enabled, storing
 * only the start time. It is in the VisualRegistry only while enabled, and enabling it again
 * restarts the burst.
 */
#include "platform/view/BurstEffect.h"

#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/view/VisualRegistry.h"

namespace stackfort {

void BurstEffect::Declare(Declaration<BurstEffect>& d) {
    d.Field("colour", &BurstEffect::colour)
        .Field("startRadius", &BurstEffect::startRadius)
        .Min(0)
        .Field("endRadius", &BurstEffect::endRadius)
        .Min(0)
        .Field("duration", &BurstEffect::duration)
        .Min(0);
}

void BurstEffect::OnEnable() {
    startTime_ = scene().time().time;
    scene().System<VisualRegistry>().Add(*this);
}

void BurstEffect::OnDisable() {
    scene().System<VisualRegistry>().Remove(*this);
}

float BurstEffect::Progress() const {
    // Avoids dividing by zero; such a burst is finished at once.
    if (duration <= 0.0f) return 1.0f;
    return math::Clamp01(static_cast<float>((scene().time().time - startTime_) / duration));
}

float BurstEffect::CurrentRadius() const {
    const float t = Progress();
    // Halfway through, eased is already 0.875, so 0.2 to 2.0 gives 1.775.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    return math::Lerp(startRadius, endRadius, eased);
}

glm::vec4 BurstEffect::CurrentColour() const {
    const float fade = 1.0f - Progress();
    // Alpha falls with fade to the power 1.5: about 0.35 of it is left halfway.
    return {colour.r, colour.g, colour.b, colour.a * std::sqrt(fade) * fade};
}

}  // namespace stackfort
