#pragma once

#include "platform/core/Component.h"

namespace stackfort {

// Marks the root of a window. While any window is shown, Enter and Escape reach only the buttons
// of the topmost one (the last drawn); one without a button for the key lets it go no further.
// Buttons outside every window (the HUD) hear the keys only when no window is up.
class UiWindow : public Component {
public:
    static constexpr std::string_view kTypeName = "UiWindow";
    static void Declare(Declaration<UiWindow>& d);
};

}  // namespace stackfort
