/*
 * Checks a schedule that is asked with a rising clock, frame by frame, which screenshots are due,
 * and that hands a path out a single time.
 */
#include <gtest/gtest.h>

#include "render/Screenshot.h"

namespace stackfort {
namespace {

TEST(ScreenshotSchedule, EachShotIsTakenOnceAtTheFirstFrameThatReachesItsTime) {
    // The list is not in time order, yet the paths come out by time; the two at 0.5 keep the order
    // they were listed in.
    ScreenshotSchedule schedule(
        {{"late.png", 2.0}, {"early.png", 0.5}, {"same.png", 0.5}, {"start.png", 0.0}});
    EXPECT_EQ(schedule.Due(0.0), (std::vector<std::filesystem::path>{"start.png"}));
    EXPECT_TRUE(schedule.Due(0.49).empty());
    EXPECT_EQ(schedule.Due(0.51), (std::vector<std::filesystem::path>{"early.png", "same.png"}));
    EXPECT_TRUE(schedule.Due(1.0).empty()) << "not again";
    EXPECT_EQ(schedule.Due(10.0), (std::vector<std::filesystem::path>{"late.png"}));
    EXPECT_TRUE(schedule.Due(20.0).empty());
}

TEST(ScreenshotSchedule, AFrameThatSkipsPastSeveralTimesTakesThemAll) {
    ScreenshotSchedule schedule({{"a.png", 1.0}, {"b.png", 1.1}});
    EXPECT_EQ(schedule.Due(1.5), (std::vector<std::filesystem::path>{"a.png", "b.png"}));
}

}  // namespace
}  // namespace stackfort
