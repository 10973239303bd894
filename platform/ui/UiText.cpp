/*
 * Splits a label into runs of plain text and sprite indices. runs() keeps the last result and
 * calls ParseSpriteTags again only when the text differs from what it parsed before. The parser
 * gathers ordinary characters and flushes them as one run whenever a valid tag, or the end, is
 * reached.
 */
#include "platform/ui/UiText.h"

#include <charconv>

namespace stackfort {

void UiText::Declare(Declaration<UiText>& d) {
    d.Base<UiGraphic>()
        .Field("text", &UiText::text_)
        .Field("fontSize", &UiText::fontSize)
        .Min(0)
        .Field("alignment", &UiText::alignment)
        .Field("spriteSheet", &UiText::spriteSheet)
        .Operation("SetText", &UiText::SetText);
}

const std::vector<TextRun>& UiText::runs() const {
    // Comparing the text also catches a change written straight to text_ through its scene field,
    // which SetText never sees.
    if (!parsed_ || parsedText_ != text_) {
        runs_ = ParseSpriteTags(text_);
        parsedText_ = text_;
        parsed_ = true;
    }
    return runs_;
}

namespace {

// The inside of "<...>" when it names a sprite by index: "sprite=3" or "sprite index=3".
bool ParseSpriteTag(std::string_view body, int& index) {
    for (std::string_view prefix :
         {std::string_view("sprite="), std::string_view("sprite index=")}) {
        if (!body.starts_with(prefix)) continue;
        const std::string_view digits = body.substr(prefix.size());
        // Six digits at most, so the index stays small; a longer number leaves the tag as plain
        // text.
        if (digits.empty() || digits.size() > 6) return false;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // from_chars stops at the first character it can't use, so "3x" is refused by the end
        // check, and "-1" by the sign check.
        return error == std::errc() && end == digits.data() + digits.size() && index >= 0;
    }
    return false;
}

void FlushText(std::string& pending, std::vector<TextRun>& runs) {
    if (pending.empty()) return;
    runs.push_back(TextRun{TextRun::Kind::Text, std::move(pending), -1});
    // A moved-from string has no promised content, so it is emptied before reuse.
    pending.clear();
}

}  // namespace

std::vector<TextRun> UiText::ParseSpriteTags(std::string_view text) {
    std::vector<TextRun> runs;
    std::string pending;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            int index = -1;
            // "Win <sprite=3>!" gives the text "Win ", sprite 3 and the text "!".
            if (close != std::string_view::npos &&
                ParseSpriteTag(text.substr(i + 1, close - i - 1), index)) {
                FlushText(pending, runs);
                runs.push_back(TextRun{TextRun::Kind::Sprite, {}, index});
                i = close + 1;
                continue;
            }
        }
        // A "<" that opens no valid tag is kept as text and the scan moves on by one, so
        // "<b<sprite=2>" still finds its sprite.
        pending += text[i];
        ++i;
    }
    FlushText(pending, runs);
    return runs;
}

}  // namespace stackfort
