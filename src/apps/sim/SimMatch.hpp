#pragma once
// One online match of quartet-sim: its devices from sign-in to the last device's end, and
// the figures it reports.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/FramePace.hpp"
#include "apps/sim/OnlineCommand.hpp"
#include "harness/HeadlessDevice.hpp"
#include "services/OnlineServices.hpp"

namespace quartet {

/// What every match reports, collected from all driver threads.
class SimResults {
  public:
    explicit SimResults(std::ostream& out) : out_(out) {}
    enum class Outcome { Identical, Desync, Stuck, Failed };
    /// Frames run on the pace grid, and those of them that came a tick or more late.
    struct PacedFrames {
        std::int64_t run = 0, late = 0;
    };
    /// The time from an entry's write to its replay on another device, per kind.
    struct ReplayTimes {
        std::vector<double> throwMs, moveMs;
    };
    /// Prints the match's line and counts it with its write-to-replay times.
    void Report(const nlohmann::ordered_json& line, Outcome outcome, const ReplayTimes& replays,
                PacedFrames paced);
    /// The summary of every match reported, over `seconds` of real time.
    nlohmann::ordered_json Summary(double seconds) const;
    /// Whether a match desynchronised, got stuck or failed.
    bool AnyFault() const;
    /// Devices made (`count` > 0) or gone (< 0), from any thread.
    void CountDevices(int count) { liveDevices_ += count; }
    /// The devices that exist now.
    int LiveDevices() const { return liveDevices_; }
    /// What the throw-to-replay times kept so far take in memory.
    std::size_t SampleBytes() const;

  private:
    mutable std::mutex mutex_;
    std::ostream& out_;
    int done_ = 0, desyncs_ = 0, stuck_ = 0, failed_ = 0;
    ReplayTimes replays_;
    PacedFrames paced_;
    std::atomic<int> liveDevices_{0};
};

/// Called with each device's world as it is made, before its services exist.
using WatchDevice = std::function<void(engine::Runtime&, std::size_t device)>;

class SimMatch {
  public:
    /// The devices' connections run on `context` (see ServiceConnection), or without one
    /// each on an I/O thread of its own. The first `options.drawnDevices` devices run the
    /// match scene, the others the rules alone.
    SimMatch(const OnlineOptions& options, const std::vector<services::ConnectionOptions>& servers,
             int index, const WatchDevice& watch, boost::asio::io_context* context = nullptr);
    SimMatch(const SimMatch&) = delete;
    SimMatch& operator=(const SimMatch&) = delete;

    std::size_t DeviceCount() const { return devices_.size(); }
    /// The device `i`; the creator of the room is device 0.
    HeadlessDevice& Device(std::size_t i) { return *devices_.at(i); }
    /// Runs a frame of every device that has work, or that has been waiting for
    /// `idlePoll`; `between` runs after each frame. Returns the frames run. With a `tick` of
    /// the pace grid, only the devices whose frame is due at that tick.
    std::size_t StepDue(WallClock::duration idlePoll, std::optional<std::int64_t> tick,
                        const std::function<void()>& between);
    /// Runs frames of `device` back to back while it has queued work or a delivered entry
    /// to replay, at most `maxFrames`, and on the pace grid no further ahead of `tick` than
    /// a woken device may run.
    void CatchUp(std::size_t device, int maxFrames, std::optional<std::int64_t> tick);
    /// Once the match has ended, stalled or failed: reports it and returns true.
    bool Finished(SimResults& results);

  private:
    enum class Phase { SigningIn, Creating, Joining, Playing, Failed };
    void Frame(std::size_t device, std::optional<std::int64_t> tick);
    void Fail(const std::string& error);
    void SignIn(std::size_t i);
    void CreateRoom();
    /// Once an invited device lists the room, reads it back as its card does.
    void Join(std::size_t device);
    void OnThrow(std::size_t device, const std::string& side, bool transferred);
    /// The first step of a walk after a throw is that throw's move.
    void OnWalkStep(std::size_t device);
    /// Counts the k-th entry of `side` seen on `device`: the writer's time, or a replay's.
    void Seen(std::map<std::pair<std::size_t, std::string>, std::size_t>& seen,
              std::map<std::string, std::vector<WallClock::time_point>>& written,
              std::vector<double>& replayMs, std::size_t device, const std::string& side);
    void Report(SimResults& results, bool stuck);
    nlohmann::ordered_json DeviceStates() const;
    nlohmann::ordered_json Boards() const;

    const OnlineOptions& options_;
    int index_;
    std::mt19937_64 random_;
    std::vector<services::OnlineServices> services_;
    std::vector<std::unique_ptr<HeadlessDevice>> devices_;
    std::vector<WallClock::time_point> lastFrame_;
    std::vector<DevicePace> pace_;
    SimResults::PacedFrames paced_;
    Phase phase_ = Phase::SigningIn;
    std::size_t signedIn_ = 0;
    std::optional<WallClock::time_point> createAgainAt_;  // a refused room creation's retry
    std::string roomId_;
    std::vector<bool> reading_;  // per device: its read-back of the room has started
    std::size_t joined_ = 0;
    std::string error_;
    int drops_ = 0;
    std::map<std::pair<std::size_t, std::string>, std::size_t> seen_, movesSeen_;
    std::map<std::string, std::vector<WallClock::time_point>> written_, movesWritten_;
    std::vector<std::string> walking_;  // per device: the side whose move comes next, or ""
    SimResults::ReplayTimes replays_;
    WallClock::time_point lastThrow_ = WallClock::now();
};

}  // namespace quartet
