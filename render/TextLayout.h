#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UiText.h"

namespace stackfort {

// One piece of a laid-out label: a stretch of text or an inline sprite, at an offset from the
// start of its line.
struct PlacedPiece {
    TextRun::Kind kind = TextRun::Kind::Text;
    std::string text;
    int sprite = -1;
    float x = 0.0f;
    float width = 0.0f;
};

struct TextLine {
    std::vector<PlacedPiece> pieces;
    float width = 0.0f;
};

// Breaks a label's runs into lines: at each '\n', and between words where a line would grow
// wider than maxWidth (a single word wider than that stays whole). Inline sprites are squares
// as wide as the text is tall, with a little space around them. Spaces at a line's break are
// dropped.
class TextLayout {
public:
    using Measure = std::function<float(std::string_view)>;

    static std::vector<TextLine> Lay(const std::vector<TextRun>& runs, float size, float maxWidth,
                                     const Measure& measure);
    static float SpriteWidth(float size) { return size * 1.1f; }
};

}  // namespace stackfort
