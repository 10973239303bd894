#pragma once

#include <array>
#include <string>
#include <vector>

namespace stackfort {

struct RenderTimings;

// Frame times of a windowed run, kept frame by frame for `--stats`: the whole frame and each
// render stage, summed up at the end as median, 99th percentile and maximum.
class FrameStats {
public:
    enum Stage { kFrame, kCollect, kShadows, kScene, kSmoothing, kInterface, kStageCount };

    void Add(double frameMs, const RenderTimings& render, double interfaceMs);
    size_t frames() const { return samples_[kFrame].size(); }
    // One line per stage, or a line saying no frame was drawn.
    std::string Report() const;

private:
    std::array<std::vector<double>, kStageCount> samples_;
};

}  // namespace stackfort
