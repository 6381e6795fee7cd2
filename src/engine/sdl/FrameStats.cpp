/*
 * Turns the recorded durations into percentiles by sorting a copy of the samples, and formats them
 * as one line.
 */
#include "engine/sdl/FrameStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine::sdl {
namespace {

// With 10 samples, p50 takes rank 5 (index 4) and p99 rank ceil(9.9) = 10 (index 9). The list must
// not be empty.
double NearestRank(const std::vector<double>& sorted, double percent) {
    const auto rank = std::size_t(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

std::string FrameSummary::ToString() const {
    char line[128];
    std::snprintf(line, sizeof line, "frames %zu: p50 %.2f ms, p99 %.2f ms, max %.2f ms", frames,
                  p50, p99, max);
    return line;
}

FrameSummary FrameStats::Summary() const {
    if (samples_.empty()) return {};
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    return {sorted.size(), NearestRank(sorted, 50), NearestRank(sorted, 99), sorted.back()};
}

}  // namespace engine::sdl
