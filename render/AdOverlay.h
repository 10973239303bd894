#pragma once

// Draws the simulated advert mediation's screens over the game: the playing advert (full
// screen, its placement, the countdown of a rewarded advert, the close button), the banner strip
// and the mediation's debugging screen. Parts sit where AdLayout puts them, so taps land on
// what is drawn.

#include <glm/vec2.hpp>

struct ImDrawList;

namespace stackfort {

class SimulatedAds;

// `screen` in drawable pixels; `pointsPerPixel` converts them to the draw list's coordinates.
void DrawAdScreens(ImDrawList& list, const SimulatedAds& ads, glm::vec2 screen,
                   float pointsPerPixel);

}  // namespace stackfort
