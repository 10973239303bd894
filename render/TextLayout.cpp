/*
 * Lays out a label in two passes. Runs are first split into words, sprites and breaks, then placed
 * left to right by a builder that closes a line at a break or when the next token would not fit.
 * Widths come from the caller's measure, so maxWidth must be in the same unit.
 */
#include "render/TextLayout.h"

namespace stackfort {
namespace {

// A word with the spaces that follow it, a sprite, or a line break.
struct Token {
    enum class Kind { Word, Sprite, Break } kind;
    std::string text;  // the word itself
    std::string trailingSpaces;
    int sprite = -1;
};

std::vector<Token> Tokenise(const std::vector<TextRun>& runs) {
    std::vector<Token> tokens;
    for (const TextRun& run : runs) {
        if (run.kind == TextRun::Kind::Sprite) {
            tokens.push_back({Token::Kind::Sprite, {}, {}, run.sprite});
            continue;
        }
        for (const char c : run.text) {
            if (c == '\n') {
                tokens.push_back({Token::Kind::Break, {}, {}, -1});
            } else if (c == ' ') {
                // Spaces that open the text or follow a break get an empty word to hang on: it
                // places no piece but still indents what comes next.
                if (tokens.empty() || tokens.back().kind == Token::Kind::Break)
                    tokens.push_back({Token::Kind::Word, {}, {}, -1});
                tokens.back().trailingSpaces += c;
            } else {
                // A word carries on across text runs; only a space, a sprite or a break ends it.
                if (tokens.empty() || tokens.back().kind != Token::Kind::Word ||
                    !tokens.back().trailingSpaces.empty())
                    tokens.push_back({Token::Kind::Word, {}, {}, -1});
                tokens.back().text += c;
            }
        }
    }
    return tokens;
}

class LineBuilder {
public:
    LineBuilder(float size, float maxWidth, const TextLayout::Measure& measure)
        : size_(size), maxWidth_(maxWidth), measure_(measure) {}

    void Add(const Token& token) {
        if (token.kind == Token::Kind::Break) {
            Finish();
            return;
        }
        const bool sprite = token.kind == Token::Kind::Sprite;
        const float width = sprite ? TextLayout::SpriteWidth(size_) : measure_(token.text);
        const float spaces = sprite ? 0.0f : measure_(token.trailingSpaces);
        // Trailing spaces move the cursor but never force a break: with maxWidth 100, a word of 60
        // and a space of 5, a next word of 40 reaches 105 and wraps. A maxWidth of zero or less
        // turns wrapping off.
        if (!current_.pieces.empty() && maxWidth_ > 0.0f && cursor_ + width > maxWidth_) Finish();
        PlacedPiece piece;
        piece.kind = sprite ? TextRun::Kind::Sprite : TextRun::Kind::Text;
        piece.text = token.text;
        piece.sprite = token.sprite;
        piece.x = cursor_;
        piece.width = width;
        // Sprites sit centred in their slot, with the slack split on both sides.
        if (sprite) piece.x += (width - size_) * 0.5f, piece.width = size_;
        if (sprite || !token.text.empty()) current_.pieces.push_back(piece);
        // Leaves out the trailing spaces, so they do not shift centred or right-aligned lines.
        current_.width = cursor_ + width;
        cursor_ += width + spaces;
    }

    std::vector<TextLine> Done() {
        Finish();
        return std::move(lines_);
    }

private:
    void Finish() {
        // Pushed even when empty: "\n\n" keeps its blank lines, and no runs at all give one empty
        // line.
        lines_.push_back(std::move(current_));
        current_ = {};
        cursor_ = 0.0f;
    }

    float size_;
    float maxWidth_;
    // Held by reference, so the caller's measure must outlive the builder.
    const TextLayout::Measure& measure_;
    std::vector<TextLine> lines_;
    TextLine current_;
    float cursor_ = 0.0f;
};

}  // namespace

std::vector<TextLine> TextLayout::Lay(const std::vector<TextRun>& runs, float size, float maxWidth,
                                      const Measure& measure) {
    LineBuilder builder(size, maxWidth, measure);
    for (const Token& token : Tokenise(runs))
        builder.Add(token);
    return builder.Done();
}

}  // namespace stackfort
