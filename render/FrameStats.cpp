/*
 * Collects a set of timings for each drawn frame and turns them into a text table on request. Add
 * appends one value to every stage's list, so the lists stay equally long and frames() needs to
 * count just one. Report sorts a copy of each list and reads its three figures from that.
 */
#include "render/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/Renderer.h"

namespace stackfort {
namespace {

// Indexed by Stage, so the order must match the enum.
constexpr const char* kStageNames[] = {"frame",   "  gather",         "  shadows",
                                       "  scene", "  smooth/stretch", "  interface"};

// The value below which `share` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double share) {
    // Needs at least one sample. Of 10 samples, share 0.99 gives rank ceil(9.9) = 10, the largest.
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

void FrameStats::Add(double frameMs, const RenderTimings& render, double interfaceMs) {
    samples_[kFrame].push_back(frameMs);
    samples_[kCollect].push_back(render.collectMs);
    samples_[kShadows].push_back(render.shadowMs);
    samples_[kScene].push_back(render.mainMs);
    samples_[kSmoothing].push_back(render.smoothingMs);
    samples_[kInterface].push_back(interfaceMs);
}

std::string FrameStats::Report() const {
    // Also keeps Percentile and back() away from empty lists.
    if (frames() == 0) return "Frame times: no frame was drawn\n";
    char line[160];
    std::snprintf(line, sizeof line, "Frame times over %zu frames (ms):  median     p99     max\n",
                  frames());
    std::string report = line;
    for (int stage = 0; stage < kStageCount; ++stage) {
        std::vector<double> sorted = samples_[stage];
        std::sort(sorted.begin(), sorted.end());
        std::snprintf(line, sizeof line, "  %-32s %7.2f %7.2f %7.2f\n", kStageNames[stage],
                      Percentile(sorted, 0.5), Percentile(sorted, 0.99), sorted.back());
        report += line;
    }
    return report;
}

}  // namespace stackfort
