#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct ImFont;
struct ImFontAtlas;
struct ImFontAtlasCustomRect;
struct ImFontConfig;
struct ImFontGlyph;

namespace stackfort {

// A font's glyphs again, each with a dark outline baked around it in the font atlas, so that an
// outlined label is one quad a glyph instead of its text drawn again in every direction (which
// cost the software renderer a draw of the whole label per direction). The outline is the
// glyph's coverage shifted `width` pixels in each direction, the shifted copies laid over each
// other at kAlpha, with the glyph on top. The glyphs advance as the plain font's, so a label
// lays out the same either way.
//
// The atlas is built twice: first to learn the plain glyphs' sizes, then with room reserved for
// the outlined ones, which Paint draws from the plain glyphs' pixels into the RGBA texture data.
// Texels keep the fill white and the outline kColour, so a label's colour tints both; a light
// label (the only kind that is outlined) leaves the near black outline near black.
class OutlinedGlyphs {
public:
    static constexpr glm::vec3 kColour{0.04f, 0.05f, 0.09f};
    static constexpr float kAlpha = 0.85f;

    struct Style {
        float width = 1.0f;  // of the outline, in the font's pixels
        int directions = 8;  // 4: left, right, up, down; 8 adds the diagonals
    };

    // Adds the font that will hold the outlined glyphs of `plain`, loaded from `file` with
    // `config` (with its size), before the atlas's first build.
    OutlinedGlyphs(ImFontAtlas& atlas, ImFont& plain, const char* file, const ImFontConfig& config,
                   Style style);

    // After the first build: reserves a rectangle for each of the plain font's glyphs.
    void Reserve();
    // After the second build, on the atlas's RGBA pixels.
    void Paint();

    ImFont& font() const { return *outlined_; }

    // The vertex colour that draws a label of `colour` with these glyphs. A fading label keeps
    // its outline beneath its fill, darkening what shows through it; a texel's alpha, scaled by
    // the label's, cannot carry that, so the label's colour does. An opaque label draws as it is.
    glm::vec4 LabelColour(glm::vec4 colour) const;

private:
    // A glyph's outline reaches this many texels beyond its pixels, one of them left clear so
    // that filtering never reads a neighbour.
    int ReachX() const;
    int ReachY() const;
    void PaintGlyph(const ImFontGlyph& plain, const ImFontAtlasCustomRect& room);

    ImFontAtlas& atlas_;
    ImFont& plain_;
    ImFont* outlined_ = nullptr;
    Style style_;
    std::vector<int> rooms_;  // the atlas's custom rectangles, one per plain glyph
};

}  // namespace stackfort
