#pragma once
// The threads of quartet-sim online: each plays its share of the matches at once on one
// network context of its own that carries every connection of its devices, stepping only
// the devices that have work and running the context while every one of them waits for the
// service.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "apps/sim/FramePace.hpp"
#include "apps/sim/SimMatch.hpp"

namespace quartet {

/// Tells a driver thread which of its devices the service has queued work for.
class Doorbell {
  public:
    /// From any thread: `device` has work.
    void Ring(std::uint64_t device);
    /// The devices rung since the last call (cheap when none).
    std::vector<std::uint64_t> Take();

  private:
    std::mutex mutex_;
    std::vector<std::uint64_t> ready_;
    std::atomic<bool> any_{false};
};

/// Matches handed out to the driver threads in order of their index.
struct MatchDealer {
    std::atomic<int> next{0};
    int total = 0;
    /// The next match to start, or none when all have been started.
    std::optional<int> Deal();
};

class DriverThread {
  public:
    /// Plays matches from `dealer`, at most `concurrency` at once.
    DriverThread(const OnlineOptions& options,
                 const std::vector<services::ConnectionOptions>& servers, int concurrency,
                 MatchDealer& dealer, SimResults& results);
    /// Runs until the dealer has no match left and every match of this thread has ended.
    void Run();

  private:
    void StartMatches();
    /// Lets every rung device catch up; returns how many were rung.
    std::size_t ServeRung();
    /// Steps every device that is due, ends the matches that are over and starts new ones;
    /// returns the frames run.
    std::size_t Pass(std::optional<std::int64_t> tick);
    /// The tick of the pace grid now; none when playing as fast as possible.
    std::optional<std::int64_t> Tick() const;
    /// Runs the connections' handlers until one has run or `until` has come.
    void WaitUntil(WallClock::time_point until);
    const OnlineOptions& options_;
    const std::vector<services::ConnectionOptions>& servers_;
    int concurrency_;
    MatchDealer& dealer_;
    SimResults& results_;
    std::shared_ptr<Doorbell> bell_ = std::make_shared<Doorbell>();
    // Declared before the matches: their connections are destroyed before it.
    boost::asio::io_context network_{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{
        network_.get_executor()};
    std::optional<PaceGrid> grid_;
    // By serial; a ring for a match that has gone finds nothing.
    std::map<std::uint64_t, std::unique_ptr<SimMatch>> matches_;
    std::uint64_t nextSerial_ = 0;
};

}  // namespace quartet
