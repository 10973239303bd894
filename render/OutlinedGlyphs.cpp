#include "render/OutlinedGlyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "platform/core/Assert.h"

namespace stackfort {
namespace {

// The directions the outline spreads the glyph in, the diagonals pulled in to keep it round.
constexpr float kDiagonal = 0.7f;
constexpr float kDirections[8][2] = {{1, 0},
                                     {-1, 0},
                                     {0, 1},
                                     {0, -1},
                                     {kDiagonal, kDiagonal},
                                     {-kDiagonal, kDiagonal},
                                     {kDiagonal, -kDiagonal},
                                     {-kDiagonal, -kDiagonal}};
// The outlined font holds the plain font's space itself: a glyph with no pixels.
const ImWchar kSpaceOnly[] = {0x20, 0x20, 0};

// A glyph's coverage with a clear border, read between texels as the texture filter would.
class Coverage {
public:
    Coverage(int width, int height) : width_(width), height_(height), alpha_(width * height) {}

    void Set(int x, int y, float alpha) { alpha_[y * width_ + x] = alpha; }
    float At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0.0f;
        return alpha_[y * width_ + x];
    }
    float Between(float x, float y) const {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        const float top = At(x0, y0) * (1 - fx) + At(x0 + 1, y0) * fx;
        const float bottom = At(x0, y0 + 1) * (1 - fx) + At(x0 + 1, y0 + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }

private:
    int width_, height_;
    std::vector<float> alpha_;
};

ImU32 Texel(glm::vec3 colour, float alpha) {
    const auto byte = [](float v) {
        return static_cast<ImU32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return IM_COL32(byte(colour.r), byte(colour.g), byte(colour.b), byte(alpha));
}

ImFontGlyph& GlyphOf(ImFont& font, unsigned codepoint) {
    ImFontGlyph* glyph =
        std::find_if(font.Glyphs.begin(), font.Glyphs.end(),
                     [&](const ImFontGlyph& g) { return g.Codepoint == codepoint; });
    STACKFORT_ASSERT(glyph != font.Glyphs.end(), "every plain glyph has its room");
    return *glyph;
}

int Texels(float u, int size) {
    return static_cast<int>(std::lround(u * static_cast<float>(size)));
}

}  // namespace

OutlinedGlyphs::OutlinedGlyphs(ImFontAtlas& atlas, ImFont& plain, const char* file,
                               const ImFontConfig& config, Style style)
    : atlas_(atlas), plain_(plain), style_(style) {
    outlined_ = atlas_.AddFontFromFileTTF(file, config.SizePixels, &config, kSpaceOnly);
}

int OutlinedGlyphs::ReachX() const {
    return static_cast<int>(std::ceil(style_.width * plain_.ConfigData->OversampleH)) + 1;
}

int OutlinedGlyphs::ReachY() const {
    return static_cast<int>(std::ceil(style_.width * plain_.ConfigData->OversampleV)) + 1;
}

void OutlinedGlyphs::Reserve() {
    rooms_.clear();
    for (const ImFontGlyph& glyph : plain_.Glyphs) {
        if (glyph.Codepoint == ' ') {
            rooms_.push_back(-1);
            continue;
        }
        // A glyph without pixels still needs its place, or the font would show its fallback.
        int width = 1, height = 1;
        if (glyph.Visible) {
            width = Texels(glyph.U1 - glyph.U0, atlas_.TexWidth) + 2 * ReachX();
            height = Texels(glyph.V1 - glyph.V0, atlas_.TexHeight) + 2 * ReachY();
        }
        rooms_.push_back(atlas_.AddCustomRectFontGlyph(
            outlined_, static_cast<ImWchar>(glyph.Codepoint), width, height, glyph.AdvanceX));
    }
}

glm::vec4 OutlinedGlyphs::LabelColour(glm::vec4 colour) const {
    const float a = std::clamp(colour.a, 0.0f, 1.0f);
    // Inside a stroke every direction's copy of the outline lies under the fill, and lets
    // `through` of the background show.
    const float through = (1.0f - a) * std::pow(1.0f - kAlpha * a, style_.directions);
    const float inside = 1.0f - through;
    if (inside <= 0.0f) return glm::vec4(glm::vec3(colour), 0.0f);
    const glm::vec3 shown = a * glm::vec3(colour) + (1.0f - a - through) * kColour;
    // The stroke's inside would ask for `inside`, the outline's ring for `a`: halfway between
    // keeps both near what the copies showed (the closest of the three in a fading crowd).
    return glm::vec4(shown / inside, 0.5f * (a + inside));
}

void OutlinedGlyphs::Paint() {
    STACKFORT_ASSERT(atlas_.TexPixelsRGBA32, "the atlas's RGBA pixels come before the outlines");
    STACKFORT_ASSERT(rooms_.size() == static_cast<size_t>(plain_.Glyphs.Size),
                     "a room reserved for each plain glyph");
    for (int i = 0; i < plain_.Glyphs.Size; ++i) {
        if (rooms_[i] < 0) continue;
        const ImFontGlyph& plain = plain_.Glyphs[i];
        const ImFontAtlasCustomRect& room = *atlas_.GetCustomRectByIndex(rooms_[i]);
        PaintGlyph(plain, room);
        // The room's glyph in the outlined font: where the plain one is, grown by the outline.
        ImFontGlyph& glyph = GlyphOf(*outlined_, plain.Codepoint);
        glyph.AdvanceX = plain.AdvanceX;
        if (!plain.Visible) {
            glyph.Visible = false;
            continue;
        }
        const float grownX = ReachX() / static_cast<float>(plain_.ConfigData->OversampleH);
        const float grownY = ReachY() / static_cast<float>(plain_.ConfigData->OversampleV);
        glyph.X0 = plain.X0 - grownX;
        glyph.X1 = plain.X1 + grownX;
        glyph.Y0 = plain.Y0 - grownY;
        glyph.Y1 = plain.Y1 + grownY;
    }
    outlined_->BuildLookupTable();
}

void OutlinedGlyphs::PaintGlyph(const ImFontGlyph& plain, const ImFontAtlasCustomRect& room) {
    const int stride = atlas_.TexWidth;
    ImU32* pixels = reinterpret_cast<ImU32*>(atlas_.TexPixelsRGBA32);
    const ImU32 clear = Texel(kColour, 0.0f);
    if (!plain.Visible) {
        pixels[room.Y * stride + room.X] = clear;
        return;
    }
    const int reachX = ReachX(), reachY = ReachY();
    const int fromX = Texels(plain.U0, atlas_.TexWidth), fromY = Texels(plain.V0, atlas_.TexHeight);
    STACKFORT_ASSERT(Texels(plain.U1 - plain.U0, atlas_.TexWidth) == room.Width - 2 * reachX,
                     "the second build rasterised the glyph as the first did");
    Coverage glyph(room.Width, room.Height);
    for (int y = 0; y < room.Height - 2 * reachY; ++y) {
        for (int x = 0; x < room.Width - 2 * reachX; ++x) {
            const ImU32 source = pixels[(fromY + y) * stride + fromX + x];
            glyph.Set(x + reachX, y + reachY, ((source >> IM_COL32_A_SHIFT) & 0xff) / 255.0f);
        }
    }
    const float shiftX = style_.width * plain_.ConfigData->OversampleH;
    const float shiftY = style_.width * plain_.ConfigData->OversampleV;
    for (int y = 0; y < room.Height; ++y) {
        for (int x = 0; x < room.Width; ++x) {
            float uncovered = 1.0f;  // by the outline's copies
            for (int d = 0; d < style_.directions; ++d) {
                uncovered *= 1.0f - kAlpha * glyph.Between(x - kDirections[d][0] * shiftX,
                                                           y - kDirections[d][1] * shiftY);
            }
            const float outline = 1.0f - uncovered;
            const float fill = glyph.At(x, y);
            const float alpha = fill + (1.0f - fill) * outline;
            // Where nothing shows the outline's colour stays, so filtering darkens the edge.
            const glm::vec3 colour =
                alpha > 0.0f ? (glm::vec3(fill) + (1.0f - fill) * outline * kColour) / alpha
                             : kColour;
            pixels[(room.Y + y) * stride + room.X + x] = Texel(colour, alpha);
        }
    }
}

}  // namespace stackfort
