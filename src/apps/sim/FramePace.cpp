/*
 * Turns wall time into frame ticks and keeps the next tick each device owes.
 */
#include "apps/sim/FramePace.hpp"

#include <algorithm>

namespace quartet {

// At least one clock unit long, since TickAt divides by it.
PaceGrid::PaceGrid(double pace, double frameSeconds, WallClock::time_point start)
    : start_(start),
      tick_(std::max(WallClock::duration(1),
                     std::chrono::duration_cast<WallClock::duration>(
                         std::chrono::duration<double>(frameSeconds / pace)))) {}

std::int64_t PaceGrid::TickAt(WallClock::time_point now) const {
    return now < start_ ? 0 : (now - start_) / tick_;
}

WallClock::time_point PaceGrid::StartOf(std::int64_t tick) const {
    return start_ + tick * tick_;
}

void DevicePace::Waited(std::int64_t tick) {
    next_ = std::max(next_, tick + 1);
}

bool DevicePace::Ran(std::int64_t tick) {
    const bool late = next_ < tick;
    // With next_ at 5, running at 8 is late and gives 9; running ahead at 4 gives 6.
    next_ = std::max(next_, tick) + 1;
    return late;
}

}  // namespace quartet
