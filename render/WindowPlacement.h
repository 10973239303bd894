#pragma once

// Where the window goes and how big it is: fitted to the screen it opens on, in the game's
// portrait shape, and remembered between runs in a small text file:
//   stackfort-window 1
//   <x> <y> <width> <height>

#include <filesystem>
#include <optional>
#include <string>

namespace stackfort {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// `wanted` scaled down, in its own aspect, until it fits `usable` with its height at most
// `heightShare` of the usable height, and centred there when it does not lie inside.
WindowRect FitPortrait(WindowRect wanted, WindowRect usable, float heightShare = 0.9f);

// After a resize to `resized`: the size in the aspect width / height, following the side the
// user changed more (relative to `before`).
WindowRect KeepAspect(WindowRect before, WindowRect resized, float aspect);

// Nothing, with `problem` saying why, when the file is absent, not a window file or holds a
// size no window has.
std::optional<WindowRect> ReadWindowPlacement(const std::filesystem::path& file,
                                              std::string& problem);
bool WriteWindowPlacement(const std::filesystem::path& file, const WindowRect& rect,
                          std::string& error);

}  // namespace stackfort
