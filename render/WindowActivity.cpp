/*
 * Both setters store their flag and pass on Update's answer, so losing the focus and then being
 * minimised reports true once and then nothing.
 */
#include "render/WindowActivity.h"

namespace stackfort {

std::optional<bool> WindowActivity::SetFocused(bool focused) {
    focused_ = focused;
    return Update();
}

std::optional<bool> WindowActivity::SetMinimised(bool minimised) {
    minimised_ = minimised;
    return Update();
}

std::optional<bool> WindowActivity::Update() {
    const bool background = minimised_ || !focused_;
    if (background == background_) return std::nullopt;
    background_ = background;
    return background;
}

}  // namespace stackfort
