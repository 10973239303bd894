/*
 * Splits an override key at its last slash and the first dot after it, then peels an optional [n]
 * off the target. Each rejection fills the problem text and returns nothing. Only the spelling is
 * checked here, so an accepted key may still name nothing real.
 */
#include "platform/scene/detail/OverrideKey.h"

#include <algorithm>
#include <cctype>

namespace stackfort {

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c); });
}

// Catches a leading, trailing or doubled slash, as in "A//B". On the last segment the length runs
// past the end and substr clamps it.
bool HasEmptySegment(std::string_view path) {
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (path.substr(start, slash - start).empty()) return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

}  // namespace

std::optional<OverrideKey> ParseOverrideKey(std::string_view key, std::string& problem) {
    const std::string_view shape = R"(; expected "path/Type.field" or "path/Child.key")";
    const size_t slash = key.rfind('/');
    std::string_view path = slash == std::string_view::npos ? "" : key.substr(0, slash);
    const std::string_view tail = slash == std::string_view::npos ? key : key.substr(slash + 1);
    if (path == ".") path = "";
    if (path.starts_with("./")) path.remove_prefix(2);
    if (!path.empty() && HasEmptySegment(path)) {
        problem = "empty object name in the path" + std::string(shape);
        return std::nullopt;
    }
    // Splitting at the first dot leaves later ones in the member, so "A.b.c" gives member "b.c"
    // and is refused below.
    const size_t dot = tail.find('.');
    if (dot == std::string_view::npos) {
        problem = "no field or object key" + std::string(shape);
        return std::nullopt;
    }
    OverrideKey parsed{std::string(path), std::string(tail.substr(0, dot)), std::nullopt,
                       std::string(tail.substr(dot + 1))};
    if (parsed.member.empty() || parsed.member.find_first_of(".[]") != std::string::npos) {
        problem = "a field or object key is one plain name" + std::string(shape);
        return std::nullopt;
    }
    if (const size_t open = parsed.target.find('['); open != std::string::npos) {
        // For "Type[2]" open is 4 and the size 7, leaving one character, "2". After a lone
        // trailing "[" the length wraps around, but substr clamps it to empty.
        const std::string_view inside =
            std::string_view(parsed.target).substr(open + 1, parsed.target.size() - open - 2);
        // Four digits at most keeps the index within 9999, so stoi cannot overflow.
        if (open == 0 || !parsed.target.ends_with(']') || !IsDigits(inside) || inside.size() > 4) {
            problem = "a component's place is written Type[n] with n from 0";
            return std::nullopt;
        }
        parsed.index = std::stoi(std::string(inside));
        parsed.target.resize(open);
    }
    return parsed;
}

}  // namespace stackfort
