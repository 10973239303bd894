#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UiGraphic.h"

namespace stackfort {

enum class TextAlignment {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
constexpr std::array<const char*, 9> EnumNames(TextAlignment) {
    return {"TopLeft", "Top",        "TopRight", "Left",       "Center",
            "Right",   "BottomLeft", "Bottom",   "BottomRight"};
}

// A piece of a label: plain text, or an inline picture from the label's sprite sheet.
struct TextRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string text;  // Text runs
    int sprite = -1;   // Sprite runs: index into the sheet
    bool operator==(const TextRun&) const = default;
};

// A text label. "<sprite=N>" (or "<sprite index=N>") inside the text shows picture N of
// spriteSheet inline at the text's size; anything else in angle brackets is shown as written.
// fontSize is in canvas units. Labels are not raycast targets unless the scene says so.
class UiText : public UiGraphic {
public:
    static constexpr std::string_view kTypeName = "UiText";
    static void Declare(Declaration<UiText>& d);

    UiText() { raycastTarget = false; }

    float fontSize = 36.0f;
    TextAlignment alignment = TextAlignment::Center;
    std::string spriteSheet = "icons";

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // The text split into runs, cached until the text changes.
    const std::vector<TextRun>& runs() const;

    static std::vector<TextRun> ParseSpriteTags(std::string_view text);

private:
    std::string text_;
    mutable std::string parsedText_;
    mutable std::vector<TextRun> runs_;
    mutable bool parsed_ = false;
};

}  // namespace stackfort
