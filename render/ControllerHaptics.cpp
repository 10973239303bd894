#include "render/ControllerHaptics.h"

#include <SDL.h>

namespace stackfort {

namespace {

// A light impact: weak motors, briefly.
constexpr Uint16 kLowFrequency = 0x2000;
constexpr Uint16 kHighFrequency = 0x5000;
constexpr Uint32 kMilliseconds = 40;

}  // namespace

void ControllerHaptics::LightImpact() {
    for (SDL_GameController* controller : controllers_)
        SDL_GameControllerRumble(controller, kLowFrequency, kHighFrequency, kMilliseconds);
}

}  // namespace stackfort
