#pragma once

#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

// The vibration toggle: saves "VibrationEnable" (on for a fresh installation) and shows the
// matching picture; turning it on gives one light pulse so the player feels it is back.
class VibrationController : public Component, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "VibrationController";
    static void Declare(Declaration<VibrationController>& d);

    void Start() override;
    void OnPointerClick(const PointerEventData& data) override;

    void ChangeVibration();
    void VibrationOn();
    void VibrationOff();

    // The rule for every haptic pulse of the game.
    static bool VibrationEnabled(const Component& component);
    static void LightPulse(const Component& component);

private:
    Ref<GameObject> vibrationOn;
    Ref<GameObject> vibrationOff;
};

}  // namespace stackfort
