#pragma once
// Frame-time statistics of the frames drawn: percentiles over every recorded frame.
#include <cstddef>
#include <string>
#include <vector>

namespace engine::sdl {

/// Percentiles of frame times, in milliseconds.
struct FrameSummary {
    std::size_t frames = 0;
    double p50 = 0, p99 = 0, max = 0;
    /// One line for the console, e.g. "frames 600: p50 1.20 ms, p99 2.90 ms, max 4.10 ms".
    std::string ToString() const;
};

class FrameStats {
  public:
    /// Records one frame's duration in milliseconds.
    void Record(double milliseconds) { samples_.push_back(milliseconds); }
    /// Nearest-rank percentiles of what was recorded; all zero when nothing was.
    FrameSummary Summary() const;

  private:
    std::vector<double> samples_;
};

}  // namespace engine::sdl
