#pragma once
// Game time. The clock is real in the game and virtual in tests and simulations, where
// every frame advances by a fixed step so minutes of play take milliseconds.
#include <chrono>
#include <cstdint>

namespace engine {

/// Source of frame durations, in unscaled seconds.
class Clock {
  public:
    virtual ~Clock() = default;
    /// Seconds since the previous call (the first call gives the first frame's length).
    virtual double NextFrame() = 0;
};

/// Wall-clock frames, capped so a stall does not turn into a huge step.
class RealClock : public Clock {
  public:
    double NextFrame() override;

  private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

/// Every frame lasts exactly `frameSeconds`.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(double frameSeconds = 1.0 / 60) : frame_(frameSeconds) {}
    double NextFrame() override { return frame_; }

  private:
    double frame_;
};

/// The frame's time values, read by components.
struct Time {
    static constexpr double kFixedDeltaTime = 0.02;
    double deltaTime = 0;  // scaled length of this frame (the fixed step inside FixedUpdate)
    double unscaledDeltaTime = 0;  // unscaled length of this frame
    double time = 0;               // scaled seconds since start
    double unscaledTime = 0;
    double timeScale = 1;
    double fixedDeltaTime = kFixedDeltaTime;
    std::uint64_t frameCount = 0;
    /// Milliseconds since start, unscaled (a tick counter).
    std::int64_t TickCount() const { return std::int64_t(unscaledTime * 1000.0); }
};

}  // namespace engine
