#pragma once
// Wakes `quartet --deliver-notifications` at the next due time, or every few minutes,
// through a transient timer of the user's service manager (systemd-run --user), when one
// runs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/LocalNotifications.hpp"

namespace services {

class SystemdUserTimer {
  public:
    /// Runs a command line; true when it succeeded.
    using Runner = std::function<bool(const std::vector<std::string>& argv)>;

    /// Timers of `kind` (their units are "quartet-KIND-...") for the game at `executable` with
    /// data in `dataDir`, run through `runner`.
    SystemdUserTimer(std::filesystem::path executable, std::filesystem::path dataDir, Runner runner,
                     const std::string& kind = "notifications");
    /// Replaces the timer with one at `due`; none only removes it.
    void Arm(std::optional<WallClock::time_point> due);
    /// Replaces the timer with one that fires `every` from now and again `every` after each
    /// run has ended.
    void ArmRepeating(std::chrono::seconds every);
    /// What the names of this timer's units start with (one per kind and data directory).
    const std::string& prefix() const { return prefix_; }

    /// True when the user's service manager runs.
    static bool UserManagerRuns();
    /// Starts `argv` with its output discarded and waits for it.
    static bool RunQuietly(const std::vector<std::string>& argv);

  private:
    void Replace(std::vector<std::string> when);
    void StopAll();
    std::filesystem::path executable_;
    std::filesystem::path dataDir_;
    Runner runner_;
    std::string prefix_;
};

}  // namespace services
