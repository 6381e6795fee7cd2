#pragma once
// Real-time play for quartet-sim online: every device's game time runs at a set multiple of
// wall time, as on phones where a match takes as long as its animations, rather than as fast
// as the processors allow.
#include <chrono>
#include <cstdint>

namespace quartet {

using WallClock = std::chrono::steady_clock;

/// Wall time cut into ticks of one frame's game time divided by the pace; a device runs one
/// frame per tick. All devices of a driver thread share the grid, so one pass steps every
/// device that is due.
class PaceGrid {
  public:
    /// `pace`: game seconds per wall second.
    PaceGrid(double pace, double frameSeconds, WallClock::time_point start = WallClock::now());
    /// The tick `now` falls in.
    std::int64_t TickAt(WallClock::time_point now) const;
    /// When `tick` begins.
    WallClock::time_point StartOf(std::int64_t tick) const;

  private:
    WallClock::time_point start_;
    WallClock::duration tick_;
};

/// Where one device stands on the grid.
class DevicePace {
  public:
    /// How many frames a device woken by the service may run ahead of its pace, so that
    /// what it was sent is replayed at once and not at its next tick.
    static constexpr std::int64_t kAheadFrames = 2;
    /// Whether its next frame is due at `tick`.
    bool Due(std::int64_t tick) const { return next_ <= tick; }
    /// Whether a woken device may run a frame at `tick`.
    bool MayRunAhead(std::int64_t tick) const { return next_ <= tick + kAheadFrames; }
    /// It waited through `tick` without a frame: a waiting device's clock stands still, and
    /// it does not rush through the time it waited once it goes on.
    void Waited(std::int64_t tick);
    /// It ran a frame at `tick`; true when that frame came a whole tick or more after it was
    /// due (the driver could not keep up the pace).
    bool Ran(std::int64_t tick);

  private:
    std::int64_t next_ = 0;
};

}  // namespace quartet
