/*
 * Computes advert and debugger rectangles from the screen size on each call. Fixed sizes are
 * multiplied by one unit, while the debugger panel takes fractions of the screen. The debugger's
 * buttons derive from that panel, so they move with it.
 */
#include "platform/services/AdLayout.h"

#include <algorithm>

namespace stackfort {

namespace {

constexpr glm::vec2 kReferenceScreen{1080.0f, 1920.0f};
constexpr float kCloseSize = 120.0f;
constexpr float kCloseMargin = 48.0f;
constexpr float kBannerHeight = 150.0f;
constexpr float kButtonHeight = 130.0f;
constexpr float kButtonMargin = 40.0f;

}  // namespace

// The smaller ratio wins, so parts keep their proportions: 1080 x 2400 still gives a unit of 1.
AdLayout::AdLayout(glm::vec2 screenSize)
    : screen(screenSize),
      unit(std::min(screenSize.x / kReferenceScreen.x, screenSize.y / kReferenceScreen.y)) {}

// Sits at the top right, since y grows upwards.
AdRect AdLayout::CloseButton() const {
    const glm::vec2 max = screen - glm::vec2(kCloseMargin * unit);
    return {max - glm::vec2(kCloseSize * unit), max};
}

AdRect AdLayout::Banner(BannerPosition position) const {
    const float height = kBannerHeight * unit;
    if (position == BannerPosition::TopCenter) return {{0.0f, screen.y - height}, screen};
    return {{0.0f, 0.0f}, {screen.x, height}};
}

AdRect AdLayout::DebuggerPanel() const {
    const glm::vec2 size{screen.x * 0.9f, screen.y * 0.62f};
    const glm::vec2 min = (screen - size) * 0.5f;
    return {min, min + size};
}

AdRect AdLayout::DebuggerTestButton() const {
    const AdRect panel = DebuggerPanel();
    const float margin = kButtonMargin * unit;
    // Two equal buttons share the panel with three margins: at 1080 x 1920, (972 - 120) / 2 = 426.
    const float width = (panel.max.x - panel.min.x - 3.0f * margin) * 0.5f;
    const glm::vec2 min{panel.min.x + margin, panel.min.y + margin};
    return {min, min + glm::vec2(width, kButtonHeight * unit)};
}

AdRect AdLayout::DebuggerCloseButton() const {
    const AdRect test = DebuggerTestButton();
    const float shift = test.max.x - test.min.x + kButtonMargin * unit;
    return {test.min + glm::vec2(shift, 0.0f), test.max + glm::vec2(shift, 0.0f)};
}

}  // namespace stackfort
