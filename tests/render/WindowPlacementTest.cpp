/*
 * Checks the sizing of the game window and the file that remembers its place. FitPortrait and
 * KeepAspect are tested as plain calculations on rectangles with exact integer results.
 * ReadWindowPlacement is tested on real files in gtest's temporary directory, where a missing
 * file, a malformed one and a good one have three different outcomes.
 */
#include "render/WindowPlacement.h"

#include <gtest/gtest.h>

#include <fstream>

namespace stackfort {

// Stands outside the unnamed namespace because gtest finds PrintTo by argument-dependent lookup,
// which would not see an overload tucked in there for a type declared out here.
void PrintTo(const WindowRect& rect, std::ostream* out) {
    *out << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

namespace {

struct FitCase {
    const char* name;
    WindowRect wanted;
    WindowRect usable;
    WindowRect fitted;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, KeepsThePortraitShapeWithinNinetyPercentOfTheUsableHeight) {
    EXPECT_EQ(FitPortrait(GetParam().wanted, GetParam().usable), GetParam().fitted);
}

// NarrowScreen is limited by its width: 300 / 0.5625 gives 533, well under 90% of 2000.
// OffTheScreen keeps its size, as 960 is below 90% of 1160 (1044), and is centred: (1920 - 540) /
// 2 = 690 and (1160 - 960) / 2 = 100. SecondScreen shrinks but keeps its corner, since 2100 lies
// inside a screen that starts at x 1920.
INSTANTIATE_TEST_SUITE_P(
    Screens, Fit,
    ::testing::Values(
        // A 1366 x 768 laptop with a 40-pixel panel: 90% of 728 high, centred.
        FitCase{"Laptop", {413, -96, 540, 960}, {0, 0, 1366, 728}, {499, 36, 368, 655}},
        FitCase{"TallScreenLeavesItAlone",
                {100, 100, 540, 960},
                {0, 0, 1920, 1160},
                {100, 100, 540, 960}},
        FitCase{
            "NarrowScreenLimitsTheWidth", {0, 0, 540, 960}, {0, 0, 300, 2000}, {0, 0, 300, 533}},
        FitCase{"OffTheScreenComesBack",
                {5000, 5000, 540, 960},
                {0, 0, 1920, 1160},
                {690, 100, 540, 960}},
        FitCase{"SecondScreenToTheRight",
                {2100, 50, 540, 960},
                {1920, 0, 1280, 1000},
                {2100, 50, 506, 899}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeepAspect, TheSideDraggedMoreDecides) {
    const WindowRect before{0, 0, 540, 960};
    // The width changed by 180 and the height by 10, so the width decides: 720 / 0.5625 = 1280. In
    // the next check the height's 480 outweighs the width's 5, giving 480 * 0.5625 = 270.
    EXPECT_EQ(KeepAspect(before, {0, 0, 720, 970}, 0.5625f), (WindowRect{0, 0, 720, 1280}));
    EXPECT_EQ(KeepAspect(before, {0, 0, 545, 480}, 0.5625f), (WindowRect{0, 0, 270, 480}));
    EXPECT_EQ(KeepAspect(before, {0, 0, 540, 960}, 0.5625f), before);
}

struct BadFile {
    const char* name;
    const char* text;
};

class BadPlacementFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPlacementFiles, AreRefusedWithAReason) {
    const auto file = std::filesystem::path(::testing::TempDir()) /
                      (std::string("stackfort-window-") + GetParam().name);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // it is read.
    std::ofstream(file) << GetParam().text;
    std::string problem;
    EXPECT_FALSE(ReadWindowPlacement(file, problem));
    // A refusal has to name the file, which sets it apart from the message for a missing one.
    EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadPlacementFiles,
    ::testing::Values(BadFile{"Empty", ""}, BadFile{"Garbage", "\x7f\x45LF\n"},
                      BadFile{"OtherVersion", "stackfort-window 2\n0 0 540 960\n"},
                      BadFile{"ShortLine", "stackfort-window 1\n0 0 540\n"},
                      BadFile{"TrailingText", "stackfort-window 1\n0 0 540 960 x\n"},
                      BadFile{"Tiny", "stackfort-window 1\n0 0 10 10\n"},
                      BadFile{"Huge", "stackfort-window 1\n0 0 540 99999999\n"},
                      BadFile{"FarAway", "stackfort-window 1\n-2000000000 0 540 960\n"},
                      BadFile{"NotANumber", "stackfort-window 1\n0 0 nan 960\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementFile, WrittenAndReadBackAndAbsentIsNoProblem) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "stackfort-window-round";
    // A file left by an earlier run would spoil the check for a missing one.
    std::filesystem::remove(file);
    std::string problem;
    EXPECT_FALSE(ReadWindowPlacement(file, problem));
    EXPECT_EQ(problem, "no remembered window");
    std::string error;
    ASSERT_TRUE(WriteWindowPlacement(file, {-20, 35, 480, 853}, error)) << error;
    const auto read = ReadWindowPlacement(file, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(*read, (WindowRect{-20, 35, 480, 853}));
    {
        // The block closes the stream before the next read. Opening the file this way also
        // discards what was written above.
        std::ofstream crlf(file);
        crlf << "stackfort-window 1\r\n1 2 300 500\r\n";
    }
    EXPECT_EQ(ReadWindowPlacement(file, problem), (WindowRect{1, 2, 300, 500})) << problem;
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace stackfort
