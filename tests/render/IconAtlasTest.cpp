/*
 * Checks the painted atlas by reading its pixels and by looking up its names. One shared atlas
 * serves all the tests: names lead to regions, regions are turned back into texels, and the texels
 * are counted to judge whether an icon is present, inside its cell and of the right colour. Discs
 * and the mapping from inline sprites to icon names are checked against the same atlas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/IconAtlas.h"

namespace stackfort {
namespace {

// The atlas is painted once for all tests here.
const IconAtlas& Atlas() {
    // Built on the first call and kept until the program ends, so region pointers from Find stay
    // usable across a whole test. Being const, it cannot carry changes from one test to the next.
    static const IconAtlas atlas;
    return atlas;
}

struct CellStats {
    int opaque = 0;
    int visible = 0;
    bool cornersClear = true;
    int colourful = 0;  // opaque pixels with a hue, not white, grey or the dark rim
};

// Counts the texels of one cell. The region's uv corner is scaled by the image size to find the
// cell's first texel, and the walk then covers kCellSize texels each way, whatever uvMax says.
CellStats Inspect(const AtlasRegion& region) {
    const Image& image = Atlas().image();
    const int x0 = static_cast<int>(region.uvMin.x * image.width);
    const int y0 = static_cast<int>(region.uvMin.y * image.height);
    CellStats stats;
    for (int y = 0; y < IconAtlas::kCellSize; ++y) {
        for (int x = 0; x < IconAtlas::kCellSize; ++x) {
            const uint8_t* p = image.Pixel(x0 + x, y0 + y);
            if (p[3] > 0) ++stats.visible;
            if (p[3] == 255) {
                ++stats.opaque;
                // The spread between the strongest and weakest channel stands for hue: any grey
                // gives 0, while 200, 180, 150 gives 50 and counts. Only opaque texels are judged,
                // so soft edges do not matter.
                const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
                if (high - low > 40) ++stats.colourful;
            }
            // Each corner is a block of 2 by 2 texels. A single one with any alpha at all clears
            // the flag.
            const bool corner = (x < 2 || x >= IconAtlas::kCellSize - 2) &&
                                (y < 2 || y >= IconAtlas::kCellSize - 2);
            if (corner && p[3] != 0) stats.cornersClear = false;
        }
    }
    return stats;
}

TEST(IconAtlas, EveryNamedIconIsPaintedInItsOwnCell) {
    const auto names = IconAtlas::Names();
    ASSERT_GE(names.size(), 14u + 9u);
    std::vector<const AtlasRegion*> seen;
    for (const std::string_view name : names) {
        const AtlasRegion* region = Atlas().Find(name);
        ASSERT_NE(region, nullptr) << name;
        EXPECT_GE(region->uvMin.x, 0.0f);
        EXPECT_GE(region->uvMin.y, 0.0f);
        EXPECT_LE(region->uvMax.x, 1.0f);
        EXPECT_LE(region->uvMax.y, 1.0f);
        for (const AtlasRegion* other : seen) {
            // Two rectangles are apart when one ends before the other begins on at least one axis.
            // The comparison allows equality because neighbouring cells may share an edge.
            const bool apart =
                region->uvMax.x <= other->uvMin.x || other->uvMax.x <= region->uvMin.x ||
                region->uvMax.y <= other->uvMin.y || other->uvMax.y <= region->uvMin.y;
            EXPECT_TRUE(apart) << name << " overlaps another icon";
        }
        seen.push_back(region);

        const CellStats stats = Inspect(*region);
        const int cell = IconAtlas::kCellSize * IconAtlas::kCellSize;
        // At least a twentieth of the cell must be fully opaque, which catches a name whose cell
        // was reserved but hardly painted. The next check is the opposite limit: some texel must
        // stay wholly clear.
        EXPECT_GT(stats.opaque, cell / 20) << name << " is nearly empty";
        EXPECT_LT(stats.visible, cell) << name << " covers its whole cell";
        EXPECT_TRUE(stats.cornersClear) << name << " bleeds into its neighbours";
    }
}

TEST(IconAtlas, ShapesMeantForTintingAreWhite) {
    for (const char* name : {"arrow", "circle", "ring", "check", "close"}) {
        EXPECT_EQ(Inspect(*Atlas().Find(name)).colourful, 0) << name;
    }
    // A coloured icon must score high, which shows that the zeros above come from white shapes and
    // not from a count that never rises.
    EXPECT_GT(Inspect(*Atlas().Find("coin")).colourful, 1000);
}

// Rounded shapes are slices of these: each a white disc whose alpha falls from opaque to clear
// over a texel about its radius, the one picked the nearest in size.
TEST(IconAtlas, DiscsAreWhiteWithASoftEdgeAtTheirRadius) {
    const Image& image = Atlas().image();
    for (const float pixels : {6.0f, 10.0f, 21.5f, 30.0f, 44.0f, 90.0f}) {
        SCOPED_TRACE(pixels);
        const AtlasDisc& disc = Atlas().Disc(pixels);
        // Nearness is measured by ratio, so twice too big is as bad as half the size. For 10
        // pixels, 11.3 is off by about 0.12 and 8 by about 0.22, so 11.3 wins. Sizes beyond either
        // end, 6 and 90, get the smallest and the largest disc.
        const float misfit = std::abs(std::log(disc.radiusTexels / pixels));
        for (const float other : {8.0f, 11.3f, 16.0f, 22.6f, 32.0f, 45.2f, 60.0f})
            EXPECT_LE(misfit, std::abs(std::log(other / pixels)) + 1e-4f) << "nearest";
        // The radius is also given as a fraction of each image side, so both axes must come back
        // to the same number of texels even if the image is not square.
        EXPECT_NEAR(disc.radius.x * image.width, disc.radiusTexels, 1e-3f);
        EXPECT_NEAR(disc.radius.y * image.height, disc.radiusTexels, 1e-3f);

        const glm::vec2 centre = disc.centre * glm::vec2(image.width, image.height);
        // Reads the texel at a distance to the right of the centre. Whiteness is checked even
        // where alpha is 0, since filtering between texels could otherwise mix a dark colour into
        // the edge.
        const auto alphaAt = [&](float distance) {
            const uint8_t* p =
                image.Pixel(static_cast<int>(centre.x + distance), static_cast<int>(centre.y));
            EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255) << "white at " << distance;
            return static_cast<int>(p[3]);
        };
        EXPECT_EQ(alphaAt(0.0f), 255);
        EXPECT_EQ(alphaAt(disc.radiusTexels - 1.5f), 255);
        // Half a texel inside the radius the alpha may lie anywhere from 127 to 255, which leaves
        // room for how the edge falls on the texel grid.
        EXPECT_NEAR(alphaAt(disc.radiusTexels - 0.5f), 191, 64) << "the edge";
        EXPECT_EQ(alphaAt(disc.radiusTexels + 1.5f), 0);
    }
}

TEST(IconAtlas, UnknownNamesAndInlineSprites) {
    EXPECT_EQ(Atlas().Find("no such icon"), nullptr);
    EXPECT_EQ(Atlas().Find(""), nullptr);
    EXPECT_EQ(Atlas().Find("Coin"), nullptr) << "names are exact";
    EXPECT_EQ(IconAtlas::InlineSpriteName("icons", 0), "coin");
    EXPECT_EQ(IconAtlas::InlineSpriteName("icons", 1), "resource");
    EXPECT_EQ(IconAtlas::InlineSpriteName("icons", -1), "");
    EXPECT_EQ(IconAtlas::InlineSpriteName("icons", 99), "");
    // A sheet named after one icon shows it as its sprite 0 only.
    EXPECT_EQ(IconAtlas::InlineSpriteName("resource", 0), "resource");
    EXPECT_EQ(IconAtlas::InlineSpriteName("resource", 1), "");
    EXPECT_EQ(IconAtlas::InlineSpriteName("nosuchicon", 0), "");
    // The first sprites of the sheet must name icons that the atlas really holds, tying the two
    // lookups together.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Atlas().Find(IconAtlas::InlineSpriteName("icons", i)), nullptr) << i;
}

}  // namespace
}  // namespace stackfort
