/*
 * Turns a run of failed connection attempts into a growing, randomised pause that callers query
 * with Wait; a success ends the run.
 */
#include "server/ReconnectBackoff.hpp"

#include <algorithm>

#include "base/Log.hpp"

namespace server {

ReconnectBackoff::ReconnectBackoff(std::string what, Millis first, Millis longest, unsigned seed)
    : what_(std::move(what)), first_(first), longest_(longest), random_(seed) {}

std::optional<ReconnectBackoff::Millis> ReconnectBackoff::Wait(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (failures_ == 0 || now >= nextAttempt_) return std::nullopt;
    // Rounded up, so a pause that is still running is not reported as 0 ms.
    return std::chrono::ceil<Millis>(nextAttempt_ - now);
}

void ReconnectBackoff::Failed(const std::string& why, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (failures_++ == 0)
        base::LogError(what_ + " unreachable (" + why + "); retrying with back-off");
    // With the defaults of 50 and 2000 ms, the third failure gives 50 << 2 = 200, so a pause of
    // 100 to 200 ms; the seventh gives 3200, cut to 2000. Capping the shift at 16 keeps a long
    // outage from overflowing it.
    auto doubled = first_.count() << std::min(failures_ - 1, 16);
    auto delay = std::min<Millis::rep>(doubled, longest_.count());
    // Jitter spreads instances that lost the service together over the interval.
    std::uniform_int_distribution<Millis::rep> spread(delay / 2, delay);
    nextAttempt_ = now + Millis(spread(random_));
}

void ReconnectBackoff::Succeeded() {
    std::lock_guard lock(mutex_);
    if (failures_ > 0) base::Log(what_ + " reachable again after " + std::to_string(failures_) +
                                 " failed attempts");
    failures_ = 0;
}

}  // namespace server
