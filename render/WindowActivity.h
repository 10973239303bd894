#pragma once

// Whether the game's window counts as the application in the background: minimised, or without
// the keyboard focus (another window in front), as a phone sends a game to the background when
// another app comes up. The frontend tells the scene of each change as an application pause.

#include <optional>

namespace stackfort {

class WindowActivity {
public:
    // Each returns the new state when the change moved the window to or from the background.
    std::optional<bool> SetFocused(bool focused);
    std::optional<bool> SetMinimised(bool minimised);

    bool background() const { return background_; }

private:
    std::optional<bool> Update();

    // A window that never hears of its focus (no window manager) keeps counting as in front.
    bool focused_ = true;
    bool minimised_ = false;
    bool background_ = false;
};

}  // namespace stackfort
