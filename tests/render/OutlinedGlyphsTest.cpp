/*
 * Checks a font atlas that holds a plain font and its outlined twin, by reading painted texels
 * back and comparing the two fonts' glyphs. SetUp runs before each test and its order matters: add
 * the plain font, attach the outline, build, reserve, build again, fetch the pixels, paint. The
 * tests then find the same character in both fonts and compare colour, size, spacing and overlap.
 * The last test reads no texels and looks only at the colours LabelColour returns.
 */
#include "render/OutlinedGlyphs.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/UiRenderer.h"

namespace stackfort {
namespace {

struct Texel {
    int r, g, b, a;
};

// A font atlas of its own (no ImGui context needed): a plain 36-pixel font and its outline,
// 2 pixels wide, built and painted as the label fonts are.
struct OutlinedGlyphsFixture : ::testing::Test {
    ImFontAtlas atlas;
    ImFont* plain = nullptr;
    std::unique_ptr<OutlinedGlyphs> outline;
    int width = 0, height = 0;

    void SetUp() override {
        ImFontConfig config;
        config.SizePixels = 36.0f;
        config.OversampleH = 2;  // as the small sizes are baked: texels narrower than pixels
        plain = atlas.AddFontFromFileTTF(UiRenderer::kFontFile, 36.0f, &config,
                                         atlas.GetGlyphRangesDefault());
        // A fatal failure here or below ends SetUp, and GoogleTest then skips the test body, so
        // the tests use both fonts without checking them again.
        ASSERT_NE(plain, nullptr);
        outline = std::make_unique<OutlinedGlyphs>(atlas, *plain, UiRenderer::kFontFile, config,
                                                   OutlinedGlyphs::Style{2.0f, 8});
        ASSERT_TRUE(atlas.Build());
        outline->Reserve();
        // Size and pixels are read only after this second build, since the first one's layout was
        // made before Reserve.
        ASSERT_TRUE(atlas.Build());
        unsigned char* pixels = nullptr;
        // ImGui makes the 32-bit copy of the atlas on this call. At reads that copy directly, so
        // it must exist before any lookup.
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        outline->Paint();
    }

    // Picks the one texel under `uv`, with no blending. In an atlas 512 wide, 0.5 gives column
    // 256, while 1.0 gives 512 and is clamped to 511.
    Texel At(glm::vec2 uv) const {
        const int x = std::clamp(static_cast<int>(uv.x * width), 0, width - 1);
        const int y = std::clamp(static_cast<int>(uv.y * height), 0, height - 1);
        const ImU32 t = atlas.TexPixelsRGBA32[y * width + x];
        return {static_cast<int>((t >> IM_COL32_R_SHIFT) & 0xff),
                static_cast<int>((t >> IM_COL32_G_SHIFT) & 0xff),
                static_cast<int>((t >> IM_COL32_B_SHIFT) & 0xff),
                static_cast<int>((t >> IM_COL32_A_SHIFT) & 0xff)};
    }
    // The texel of `glyph` at a point given in the font's pixels from the pen's top left.
    Texel AtPixel(const ImFontGlyph& glyph, glm::vec2 pixel) const {
        // The fraction of the way across the glyph's box carries over to its atlas rectangle. With
        // X0 = 2, X1 = 10 and pixel.x = 4 it is 0.25, so U0 = 0.5 and U1 = 0.6 give 0.525. A point
        // outside the box would read a neighbour's texels.
        const glm::vec2 f{(pixel.x - glyph.X0) / (glyph.X1 - glyph.X0),
                          (pixel.y - glyph.Y0) / (glyph.Y1 - glyph.Y0)};
        return At({glyph.U0 + (glyph.U1 - glyph.U0) * f.x, glyph.V0 + (glyph.V1 - glyph.V0) * f.y});
    }
};

TEST_F(OutlinedGlyphsFixture, AGlyphIsLightInsideAndDarkAroundIt) {
    // "I" is one upright stroke: its middle row crosses the fill, the outline, then clear.
    const ImFontGlyph& fill = *plain->FindGlyphNoFallback('I');
    const ImFontGlyph& outlined = *outline->font().FindGlyphNoFallback('I');
    // Sample points come from the plain glyph's box, because the outlined one's box also takes in
    // the outline.
    const float middleY = (fill.Y0 + fill.Y1) * 0.5f;
    const float middleX = (fill.X0 + fill.X1) * 0.5f;

    const Texel inside = AtPixel(outlined, {middleX, middleY});
    EXPECT_GT(inside.r, 240);
    EXPECT_GT(inside.a, 240);

    // With fill.X0 at 4, the left pass samples x = 3, halfway through the 2-pixel outline, and x =
    // 1.75, a quarter pixel past its end.
    for (const float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side < 0 ? "left" : "right");
        const float edge = side < 0 ? fill.X0 : fill.X1;
        const Texel around = AtPixel(outlined, {edge + side * 1.0f, middleY});
        EXPECT_LT(around.r, 40) << "dark";
        EXPECT_GT(around.a, 150) << "and there";
        // The outermost texels of the glyph's room (half a pixel wide) stay clear.
        const Texel beyond = AtPixel(outlined, {edge + side * 2.25f, middleY});
        EXPECT_EQ(beyond.a, 0) << "nothing beyond the outline's width";
    }
    EXPECT_LT(AtPixel(outlined, {middleX, fill.Y0 - 1.0f}).r, 40) << "above the stroke too";
}

TEST_F(OutlinedGlyphsFixture, EveryGlyphIsOutlinedAndAdvancesAsThePlainOne) {
    ImFont& outlined = outline->font();
    for (const ImFontGlyph& glyph : plain->Glyphs) {
        SCOPED_TRACE(glyph.Codepoint);
        const ImFontGlyph* found =
            outlined.FindGlyphNoFallback(static_cast<ImWchar>(glyph.Codepoint));
        ASSERT_NE(found, nullptr);
        EXPECT_FLOAT_EQ(found->AdvanceX, glyph.AdvanceX);
        EXPECT_EQ(found->Visible, glyph.Visible);
        // Blank glyphs such as the space have nothing to outline, so only their advance and
        // visibility are compared.
        if (!glyph.Visible) continue;
        EXPECT_LT(found->X0, glyph.X0) << "grown by the outline";
        EXPECT_GT(found->Y1, glyph.Y1);
    }
    // The last two bytes are one accented letter in UTF-8, which takes the comparison beyond
    // ASCII.
    const char* text = "Touch and drag to move: Level 9, +40 \xc3\xa9";
    EXPECT_FLOAT_EQ(outlined.CalcTextSizeA(36.0f, 1e9f, 0.0f, text).x,
                    plain->CalcTextSizeA(36.0f, 1e9f, 0.0f, text).x)
        << "a label lays out the same either way";
}

TEST_F(OutlinedGlyphsFixture, PaintingLeavesThePlainGlyphsAndTheWhitePixelAlone) {
    // Coordinates are stored as fractions of the atlas, so they are rounded back to whole texels;
    // truncating could turn 56.9999 into 56. The result holds left, top, right and bottom in x, y,
    // z and w.
    const auto texelsOf = [&](const ImFontGlyph& g) {
        return glm::ivec4(std::lround(g.U0 * width), std::lround(g.V0 * height),
                          std::lround(g.U1 * width), std::lround(g.V1 * height));
    };
    for (const ImFontGlyph& painted : outline->font().Glyphs) {
        if (!painted.Visible) continue;
        const glm::ivec4 room = texelsOf(painted);
        for (const ImFontGlyph& glyph : plain->Glyphs) {
            if (!glyph.Visible) continue;
            const glm::ivec4 kept = texelsOf(glyph);
            // Two boxes are apart when one ends at or before the other's start on either axis.
            // Columns 10 to 20 and 20 to 30 may touch; 10 to 21 and 20 to 30 overlap unless their
            // rows are apart.
            const bool apart =
                room.z <= kept.x || kept.z <= room.x || room.w <= kept.y || kept.w <= room.y;
            ASSERT_TRUE(apart) << "outlined " << painted.Codepoint << " over plain "
                               << glyph.Codepoint;
        }
    }
    const Texel white = At({atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y});
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.a, 255) << "the shapes' white pixel";
}

TEST_F(OutlinedGlyphsFixture, AFadingLabelKeepsTheDarkeningOfItsOutline) {
    const glm::vec4 gold{1.0f, 0.85f, 0.3f, 1.0f};
    const glm::vec4 opaque = outline->LabelColour(gold);
    EXPECT_FLOAT_EQ(opaque.a, 1.0f);
    EXPECT_NEAR(opaque.g, gold.g, 1e-5f) << "an opaque label draws as it is";
    EXPECT_FLOAT_EQ(outline->LabelColour({1, 1, 1, 0}).a, 0.0f) << "a clear one not at all";

    float lastAlpha = 0.0f;
    // The alphas rise, so comparing with the previous result checks that the returned alpha rises
    // with them.
    for (const float alpha : {0.2f, 0.5f, 0.8f}) {
        SCOPED_TRACE(alpha);
        const glm::vec4 fading = outline->LabelColour({gold.r, gold.g, gold.b, alpha});
        EXPECT_GT(fading.a, alpha) << "the outline beneath hides more of the ground";
        EXPECT_GT(fading.a, lastAlpha);
        EXPECT_LT(fading.r, gold.r) << "and darkens what shows";
        lastAlpha = fading.a;
    }
}

}  // namespace
}  // namespace stackfort
