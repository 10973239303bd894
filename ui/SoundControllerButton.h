#pragma once

#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

namespace stackfort {

class SoundManager;

// The sound toggle: saves "SoundEnable", mutes or unmutes the whole mix (so even a sound played
// without asking stays silent) and shows the matching picture.
class SoundControllerButton : public Component, public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "SoundControllerButton";
    static void Declare(Declaration<SoundControllerButton>& d);

    void Start() override;
    void OnPointerClick(const PointerEventData& data) override;

    void ChangeSound();
    void SoundOn();
    void SoundOff();

private:
    Ref<GameObject> soundOn;
    Ref<GameObject> soundOff;
    Ref<SoundManager> _soundManager;
};

}  // namespace stackfort
