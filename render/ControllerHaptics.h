#pragma once

#include <vector>

#include "platform/services/Haptics.h"

struct _SDL_GameController;

namespace stackfort {

// A light pulse as a short rumble of every connected game controller; nothing without one.
class ControllerHaptics : public Haptics {
public:
    explicit ControllerHaptics(const std::vector<_SDL_GameController*>& controllers)
        : controllers_(controllers) {}

    void LightImpact() override;

private:
    const std::vector<_SDL_GameController*>& controllers_;
};

}  // namespace stackfort
