#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "render/Image.h"

namespace stackfort {

// Where an icon lies in the atlas texture, in texture coordinates (0,0 top left).
struct AtlasRegion {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

// A white disc with a soft edge one texel wide, for round shapes drawn as slices of it: its
// centre and its radius (per axis) in texture coordinates.
struct AtlasDisc {
    glm::vec2 centre{0.0f};
    glm::vec2 radius{0.0f};
    float radiusTexels = 0.0f;
};

// The game's icons, painted at start-up from shapes into one texture (no image files): the
// sprites UI images name and the inline sprites of labels.
//
// Names: coin, resource, building, arrow (points up), circle, ring, heart, star, lock, check,
// close, video, hammer, shield, and one per unit kind: MeleeSoldier, Soldier, Sniper,
// RocketScientist, Tank, Hummer, MovementTurret, Airplane, Helicopter; and turret, the base's
// fixed gun. The plain shapes (arrow, circle, ring, check, close) are white, to be tinted by the
// image colour.
class IconAtlas {
public:
    static constexpr int kCellSize = 128;
    static constexpr int kColumns = 8;

    IconAtlas();

    const Image& image() const { return image_; }
    // Null for a name that is not an icon.
    const AtlasRegion* Find(std::string_view name) const;
    static std::span<const std::string_view> Names();
    // The disc baked nearest a radius of `pixels`: drawn at that size, its edge stays about a
    // pixel soft, as ImGui's anti-aliased shapes are.
    const AtlasDisc& Disc(float pixels) const;
    // The icon a label's "<sprite=N>" shows from its sprite sheet. The sheet "icons" holds
    // 0 coin, 1 resource, 2 heart, 3 star; a sheet named after one icon holds just that one, as
    // its sprite 0 (a resource gain's "+5 <sprite=0>" with the sheet "resource"). Empty for
    // anything else.
    static std::string_view InlineSpriteName(std::string_view sheet, int index);

private:
    Image image_;
    std::unordered_map<std::string, AtlasRegion> regions_;
    std::vector<AtlasDisc> discs_;  // smallest first
};

}  // namespace stackfort
