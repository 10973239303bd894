/*
 * Works out window rectangles by integer and floating-point arithmetic and keeps one of them in a
 * two-line text file. FitPortrait and KeepAspect only turn WindowRect values into new ones; they
 * touch neither a window nor a file. Reading and writing share the header constant, so changing it
 * makes files written earlier unreadable. Failures come back as text in the caller's string,
 * beside an empty result or false.
 */
#include "render/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace stackfort {

namespace {

constexpr std::string_view kHeader = "stackfort-window 1";
constexpr int kSmallest = 120;   // pixels: below this no one can play
constexpr int kLargest = 16384;  // pixels: beyond any screen

// Touching edges count as inside, so a window exactly as large as the area passes.
bool Inside(const WindowRect& rect, const WindowRect& area) {
    return rect.x >= area.x && rect.y >= area.y && rect.x + rect.width <= area.x + area.width &&
           rect.y + rect.height <= area.y + area.height;
}

}  // namespace

WindowRect FitPortrait(WindowRect wanted, WindowRect usable, float heightShare) {
    if (wanted.width <= 0 || wanted.height <= 0 || usable.width <= 0 || usable.height <= 0)
        return wanted;
    // The 1.0 caps the scale, so a small window is never enlarged. For 540 x 960 wanted, 1920 x
    // 1000 usable and 0.9f, the scale is just under 0.9375 and the result 506 x 899: 0.9f lies
    // slightly below 0.9, and floor drops the fraction.
    const double scale = std::min({1.0, double(heightShare) * usable.height / wanted.height,
                                   static_cast<double>(usable.width) / wanted.width});
    WindowRect fitted = wanted;
    fitted.width = std::max(1, static_cast<int>(std::floor(wanted.width * scale)));
    fitted.height = std::max(1, static_cast<int>(std::floor(wanted.height * scale)));
    // A window that still fits keeps its wanted corner; otherwise both axes are centred, even when
    // only one stuck out.
    if (!Inside(fitted, usable)) {
        fitted.x = usable.x + (usable.width - fitted.width) / 2;
        fitted.y = usable.y + (usable.height - fitted.height) / 2;
    }
    return fitted;
}

WindowRect KeepAspect(WindowRect before, WindowRect resized, float aspect) {
    if (aspect <= 0.0f || resized.width <= 0 || resized.height <= 0) return resized;
    // With an empty `before` the width counts as wholly changed and the height as unchanged, so
    // the width leads.
    const double widthChange =
        before.width > 0 ? std::abs(resized.width - before.width) / double(before.width) : 1.0;
    const double heightChange =
        before.height > 0 ? std::abs(resized.height - before.height) / double(before.height) : 0.0;
    WindowRect kept = resized;
    // A tie follows the width. From 540 x 960 to 600 x 970 at aspect 0.5625, the width changed by
    // 11% and the height by 1%, so the height becomes 600 / 0.5625, rounded to 1067.
    if (widthChange >= heightChange) {
        kept.height = std::max(1, static_cast<int>(std::lround(resized.width / aspect)));
    } else {
        kept.width = std::max(1, static_cast<int>(std::lround(resized.height * aspect)));
    }
    return kept;
}

std::optional<WindowRect> ReadWindowPlacement(const std::filesystem::path& file,
                                              std::string& problem) {
    std::ifstream input(file);
    if (!input) {
        problem = "no remembered window";
        return std::nullopt;
    }
    std::string header, line, rest;
    WindowRect rect;
    std::getline(input, header);
    std::getline(input, line);
    // Accepts a file with Windows line endings; on the second line the extraction skips a trailing
    // '\r' as white space.
    if (!header.empty() && header.back() == '\r') header.pop_back();
    std::istringstream fields(line);
    // A fifth field, as in "10 20 540 960 7", rejects the file; anything after the second line is
    // not looked at.
    if (header != kHeader || !(fields >> rect.x >> rect.y >> rect.width >> rect.height) ||
        (fields >> rest)) {
        problem = file.string() + " is not a window file; the window opens at its default place";
        return std::nullopt;
    }
    const auto sane = [](int size) { return size >= kSmallest && size <= kLargest; };
    // Negative positions are valid, since a monitor may lie left of or above the origin.
    const auto onAScreen = [](int at) { return at > -kLargest && at < kLargest; };
    if (!sane(rect.width) || !sane(rect.height) || !onAScreen(rect.x) || !onAScreen(rect.y)) {
        problem = file.string() + " holds a window no screen shows; the default is used";
        return std::nullopt;
    }
    return rect;
}

bool WriteWindowPlacement(const std::filesystem::path& file, const WindowRect& rect,
                          std::string& error) {
    // Written beside and renamed over, so a crash never leaves half a file.
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream output(temporary, std::ios::trunc);
        output << kHeader << '\n'
               << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height << '\n';
        if (!output) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    // With an error code the rename reports failure here instead of throwing. The stream's block
    // has ended by now, so the file is closed before it is renamed.
    std::error_code renamed;
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        error = "cannot write " + file.string() + " (" + renamed.message() + ")";
        return false;
    }
    return true;
}

}  // namespace stackfort
