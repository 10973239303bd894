/*
 * Checks how text with inline sprite tags is broken into lines of placed pieces. The text is
 * parsed into runs, then laid out with a fake font of fixed width, so positions and widths can be
 * worked out by counting characters.
 */
#include <gtest/gtest.h>

#include "render/TextLayout.h"

namespace stackfort {
namespace {

// Every character is 10 units wide, spaces included.
float Measure(std::string_view text) {
    return 10.0f * static_cast<float>(text.size());
}

// A maxWidth of 0 means no limit, as the tests for the sprite slot and for leading spaces use it.
std::vector<TextLine> Lay(std::string_view text, float maxWidth, float size = 20.0f) {
    return TextLayout::Lay(UiText::ParseSpriteTags(text), size, maxWidth, Measure);
}

// Flattens a line for comparison; a sprite shows as its number in angle brackets, such as <2>.
std::vector<std::string> Words(const TextLine& line) {
    std::vector<std::string> words;
    for (const PlacedPiece& piece : line.pieces)
        words.push_back(piece.kind == TextRun::Kind::Sprite
                            ? "<" + std::to_string(piece.sprite) + ">"
                            : piece.text);
    return words;
}

// The text and its space take 3 x 10 = 30 units; the 20 unit sprite is then centred in its slot.
TEST(TextLayout, AnInlineSpriteTakesASquareSlotAfterTheText) {
    const auto lines = Lay("+5 <sprite=0>", 0.0f);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].pieces.size(), 2u);
    EXPECT_EQ(lines[0].pieces[0].text, "+5");
    EXPECT_FLOAT_EQ(lines[0].pieces[0].x, 0.0f);
    const PlacedPiece& coin = lines[0].pieces[1];
    EXPECT_EQ(coin.kind, TextRun::Kind::Sprite);
    EXPECT_EQ(coin.sprite, 0);
    EXPECT_FLOAT_EQ(coin.width, 20.0f) << "as wide as the text is tall";
    EXPECT_FLOAT_EQ(coin.x, 30.0f + (TextLayout::SpriteWidth(20.0f) - 20.0f) * 0.5f);
    EXPECT_FLOAT_EQ(lines[0].width, 30.0f + TextLayout::SpriteWidth(20.0f));
}

TEST(TextLayout, WrapsBetweenWordsAndDropsTheSpaceAtTheBreak) {
    // "Claim x2" is 80 wide and fits in 85, but "100 coins" would be 90, so it breaks again.
    const auto lines = Lay("Claim x2 100 coins", 85.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"Claim", "x2"}));
    EXPECT_FLOAT_EQ(lines[0].width, 80.0f) << "the trailing space does not count";
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"100"}));
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"coins"}));
    EXPECT_FLOAT_EQ(lines[2].pieces[0].x, 0.0f);
}

TEST(TextLayout, NewlinesBreakAndAWordWiderThanTheLineStaysWhole) {
    // "Wave 3" is 60 wide and wraps at 50 before the newline is reached.
    const auto lines = Lay("Wave 3\nUnbelievable", 50.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"Wave"}));
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"Unbelievable"}));
    EXPECT_FLOAT_EQ(lines[2].width, 120.0f);
}

TEST(TextLayout, NoLimitKeepsOneLineAndLeadingSpacesIndent) {
    const auto lines = Lay("  a b <sprite=2>c", 0.0f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"a", "b", "<2>", "c"}));
    EXPECT_FLOAT_EQ(lines[0].pieces[0].x, 20.0f);
    // Two spaces, a, a space, b and a space make 60 units before the sprite's slot.
    EXPECT_FLOAT_EQ(lines[0].pieces[3].x, 60.0f + TextLayout::SpriteWidth(20.0f))
        << "text right after a sprite";
}

TEST(TextLayout, EmptyTextIsOneEmptyLine) {
    const auto lines = Lay("", 100.0f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].pieces.empty());
    EXPECT_FLOAT_EQ(lines[0].width, 0.0f);
}

}  // namespace
}  // namespace stackfort
