/*
 * Steps many matches on one thread and one network context. Work posted to a device's main-thread
 * queue rings the Doorbell, ServeRung lets the rung devices catch up, and Pass steps the due ones,
 * drops finished matches and deals new ones. Run repeats this and sleeps inside the network
 * context in between. The dealer is shared by the threads, so each index is dealt once.
 */
#include "apps/sim/OnlineDriver.hpp"

#include <cmath>

#include "engine/Runtime.hpp"

namespace quartet {
namespace {

// How often a device that waits for another is stepped all the same.
constexpr auto kIdlePoll = std::chrono::milliseconds(250);
// Game time a woken device may run back to back to catch up with what it was sent.
constexpr double kCatchUpSeconds = 5;
// Match and device share one number: serial 5, device 2 gives 5 * 4 + 2 = 22, and 22 / 4 and 22 %
// 4 give them back. A device number of 4 or more would point at the next match.
constexpr std::uint64_t kDevicesPerMatch = 4;

}  // namespace

void Doorbell::Ring(std::uint64_t device) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(device);
    }
    // Set after the push, while Take clears it before emptying the list. A ring in between leaves
    // the flag up for the next Take, so none is lost.
    any_.store(true, std::memory_order_release);
}

std::vector<std::uint64_t> Doorbell::Take() {
    if (!any_.exchange(false, std::memory_order_acquire)) return {};
    std::lock_guard lock(mutex_);
    return std::exchange(ready_, {});
}

std::optional<int> MatchDealer::Deal() {
    const int index = next.fetch_add(1);
    if (index >= total) return std::nullopt;
    return index;
}

DriverThread::DriverThread(const OnlineOptions& options,
                           const std::vector<services::ConnectionOptions>& servers, int concurrency,
                           MatchDealer& dealer, SimResults& results)
    : options_(options),
      servers_(servers),
      concurrency_(concurrency),
      dealer_(dealer),
      results_(results) {
    // With pace 0 the grid stays empty, which makes Tick return none and Run take its unpaced
    // loop.
    if (options.pace > 0) grid_.emplace(options.pace, options.frameSeconds);
}

void DriverThread::StartMatches() {
    while (int(matches_.size()) < concurrency_) {
        const auto index = dealer_.Deal();
        if (!index) return;
        const std::uint64_t serial = nextSerial_++;
        // Holds the bell by shared pointer instead of `this`, so a late post still finds it alive.
        WatchDevice watch = [bell = bell_, serial](engine::Runtime& rt, std::size_t device) {
            rt.mainThread().OnPost(
                [bell, id = serial * kDevicesPerMatch + device] { bell->Ring(id); });
        };
        auto match = std::make_unique<SimMatch>(options_, servers_, *index, watch, &network_);
        results_.CountDevices(int(match->DeviceCount()));
        matches_.emplace(serial, std::move(match));
    }
}

std::optional<std::int64_t> DriverThread::Tick() const {
    if (!grid_) return std::nullopt;
    return grid_->TickAt(WallClock::now());
}

void DriverThread::WaitUntil(WallClock::time_point until) {
    network_.run_one_until(until);
}

std::size_t DriverThread::ServeRung() {
    // Rounded up: frames of 0.3 s give 5 / 0.3 = 16.7, so 17 frames.
    const int maxFrames = int(std::ceil(kCatchUpSeconds / options_.frameSeconds));
    const auto rung = bell_->Take();
    const auto tick = Tick();
    for (const std::uint64_t id : rung) {
        const auto it = matches_.find(id / kDevicesPerMatch);
        if (it != matches_.end())
            it->second->CatchUp(std::size_t(id % kDevicesPerMatch), maxFrames, tick);
    }
    return rung.size();
}

std::size_t DriverThread::Pass(std::optional<std::int64_t> tick) {
    std::size_t frames = 0;
    for (auto it = matches_.begin(); it != matches_.end();) {
        // ServeRung neither adds nor erases matches, so calling it from inside the step leaves
        // `it` valid.
        frames += it->second->StepDue(kIdlePoll, tick, [this] { ServeRung(); });
        if (it->second->Finished(results_)) {
            results_.CountDevices(-int(it->second->DeviceCount()));
            it = matches_.erase(it);
        } else
            ++it;
    }
    StartMatches();
    return frames;
}

void DriverThread::Run() {
    StartMatches();
    if (!grid_) {
        while (!matches_.empty()) {
            network_.poll();
            const std::size_t rung = ServeRung();
            // Sleeps only if no device was rung and no frame ran.
            if (rung + Pass(std::nullopt) == 0) WaitUntil(WallClock::now() + kIdlePoll);
        }
    } else {
        // On the pace grid one pass per tick; between passes only the service's deliveries.
        std::int64_t passed = -1;
        while (!matches_.empty()) {
            network_.poll();
            ServeRung();
            const std::int64_t tick = *Tick();
            // A handler can end the wait early within the same tick; then only rung devices are
            // served and no second pass is made.
            if (tick != passed) Pass(tick);
            passed = tick;
            WaitUntil(grid_->StartOf(tick + 1));
        }
    }
    // The handlers the gone connections left behind complete and let go of them.
    work_.reset();
    network_.run_for(std::chrono::seconds(5));
}

}  // namespace quartet
