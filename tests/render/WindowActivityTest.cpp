/*
 * Plays lists of window events into a fresh WindowActivity and compares the background changes it
 * reports with the expected list. An event becomes a SetFocused or SetMinimised call, whose
 * optional result is empty when the scene has nothing new to hear.
 */
#include "render/WindowActivity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stackfort {
namespace {

// A desktop's window events in order, and the background changes the scene hears of.
struct ActivityCase {
    const char* name;
    std::vector<std::string> events;  // "focus", "blur", "minimise", "restore"
    // True is a move to the background, false a move back. A new WindowActivity counts as focused:
    // minimise, restore with no focus event gives true, false, whereas minimise, blur, restore
    // stops at true because the window still lacks focus.
    std::vector<bool> heard;
};

void PrintTo(const ActivityCase& c, std::ostream* out) {
    *out << c.name;
}

class Activity : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(Activity, TheSceneHearsEachMoveToAndFromTheBackgroundOnce) {
    WindowActivity activity;
    std::vector<bool> heard;
    for (const std::string& event : GetParam().events) {
        std::optional<bool> change;
        if (event == "focus" || event == "blur") change = activity.SetFocused(event == "focus");
        if (event == "minimise" || event == "restore")
            change = activity.SetMinimised(event == "minimise");
        if (change) heard.push_back(*change);
    }
    EXPECT_EQ(heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Activity,
    ::testing::Values(
        ActivityCase{"AWindowThatKeepsItsFocus", {"focus", "restore"}, {}},
        ActivityCase{"AnotherWindowInFront", {"blur", "focus"}, {true, false}},
        ActivityCase{
            "MinimisedAfterLosingFocus", {"blur", "minimise", "restore", "focus"}, {true, false}},
        ActivityCase{"RestoredButNotYetFocused", {"minimise", "blur", "restore"}, {true}},
        ActivityCase{"MinimisedWithoutAFocusEvent", {"minimise", "restore"}, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stackfort
