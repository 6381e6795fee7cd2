#pragma once
// When to try a lost connection again: exponential back-off with jitter, shared by every
// thread that needs the connection, logged once per outage.
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace server {

/// The retry schedule of one remote service.
class ReconnectBackoff {
  public:
    using Clock = std::chrono::steady_clock;
    using Millis = std::chrono::milliseconds;
    /// `what` names the service in the log lines.
    ReconnectBackoff(std::string what, Millis first = Millis(50), Millis longest = Millis(2000),
                     unsigned seed = std::random_device{}());
    /// How long until the next attempt is due; none when it may be made now.
    std::optional<Millis> Wait(Clock::time_point now = Clock::now()) const;
    /// Records a failed attempt: the next waits about twice as long (at most `longest`).
    void Failed(const std::string& why, Clock::time_point now = Clock::now());
    /// Records a working connection: the next failure starts the schedule again.
    void Succeeded();

  private:
    std::string what_;
    Millis first_, longest_;
    mutable std::mutex mutex_;
    std::mt19937 random_;
    int failures_ = 0;
    Clock::time_point nextAttempt_{};
};

}  // namespace server
