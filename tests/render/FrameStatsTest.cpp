/*
 * Feeds known frame times to a FrameStats and checks the figures in the text of its report. The
 * tests parse the report instead of comparing it whole, so column spacing may change freely, but
 * each stage's name must stay the first word of its line.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "render/FrameStats.h"
#include "render/Renderer.h"

namespace stackfort {
namespace {

// The numbers of one stage's line ("  scene   median p99 max").
std::vector<double> LineOf(const std::string& report, const std::string& stage) {
    // Stage names match by whole word and case, so a heading that starts with "Frame" is not taken
    // for the "frame" line. An absent stage gives an empty vector, which fails the comparison
    // instead of crashing.
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name != stage) continue;
        std::vector<double> values;
        for (double value; words >> value;)
            values.push_back(value);
        return values;
    }
    return {};
}

TEST(FrameStats, ReportsMedianP99AndMaximumPerStage) {
    FrameStats stats;
    // 100 frames of 1..100 ms, the scene pass a tenth of each, fed out of order.
    for (int i = 100; i >= 1; --i) {
        RenderTimings render;
        render.mainMs = i / 10.0;
        // With 100 samples the median is the 50th smallest, 50 and not 50.5, and p99 is the 99th,
        // so each figure is a time that was really added.
        stats.Add(i, render, 2.0);
    }
    const std::string report = stats.Report();
    EXPECT_NE(report.find("100 frames"), std::string::npos) << report;
    EXPECT_EQ(LineOf(report, "frame"), (std::vector<double>{50, 99, 100})) << report;
    EXPECT_EQ(LineOf(report, "scene"), (std::vector<double>{5, 9.9, 10})) << report;
    EXPECT_EQ(LineOf(report, "interface"), (std::vector<double>{2, 2, 2})) << report;
}

TEST(FrameStats, OneFrameIsItsOwnEveryFigureAndNoneSaysSo) {
    FrameStats none;
    EXPECT_EQ(none.Report(), "Frame times: no frame was drawn\n");
    FrameStats one;
    one.Add(16.5, RenderTimings{}, 1.0);
    EXPECT_EQ(LineOf(one.Report(), "frame"), (std::vector<double>{16.5, 16.5, 16.5}));
}

}  // namespace
}  // namespace stackfort
