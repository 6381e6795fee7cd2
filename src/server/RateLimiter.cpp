/*
 * Charges requests against token buckets, one per pair of limit and key, and answers with a
 * waiting time when less than one token is left. Take spends a token while Wait only looks. Both
 * work out the refill on demand from the time stored in the bucket, so no timer is needed. The
 * mutex guards the bucket table and the call counter; ForgetFullBuckets relies on its caller
 * holding it.
 */
#include "server/RateLimiter.hpp"

#include <algorithm>
#include <cmath>

namespace server {

double RateLimits::PerMinute(RateLimit limit) const {
    switch (limit) {
        case RateLimit::SignUp: return signUpsPerAddress;
        case RateLimit::LogIn: return logInsPerAddress;
        case RateLimit::FailedLogIn: return failedLogInsPerAccount;
        case RateLimit::Write: return writesPerUser;
        case RateLimit::Listen: return listensPerUser;
        case RateLimit::PushRegistration: return pushRegistrationsPerUser;
        case RateLimit::Invitation: return invitationsPerUser;
    }
    return 0;
}

const char* RateLimitName(RateLimit limit) {
    switch (limit) {
        case RateLimit::SignUp: return "sign_ups";
        case RateLimit::LogIn: return "log_ins";
        case RateLimit::FailedLogIn: return "failed_log_ins";
        case RateLimit::Write: return "writes";
        case RateLimit::Listen: return "listens";
        case RateLimit::PushRegistration: return "push_registrations";
        case RateLimit::Invitation: return "invitations";
    }
    return "unknown";
}

namespace {

// Buckets kept before full ones (which say nothing a fresh bucket would not) are dropped.
constexpr std::size_t kBucketsBeforePruning = 100000;

}  // namespace

double RateLimiter::Refilled(const Bucket& b, Clock::time_point now) const {
    double perMinute = limits_.PerMinute(b.limit);
    double elapsed = std::chrono::duration<double>(now - b.at).count();
    // One minute's worth is the cap: at 60 per minute, 10 tokens and 5 seconds give 15, while an
    // idle hour still gives 60.
    return std::min(perMinute, b.tokens + elapsed * perMinute / 60);
}

std::optional<std::chrono::milliseconds> RateLimiter::Take(RateLimit limit, const std::string& key,
                                                           Clock::time_point now) {
    double perMinute = limits_.PerMinute(limit);
    if (perMinute <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The sweep walks the whole table under the lock, so it is tried only on every 4096th call.
    if (++takes_ % 4096 == 0 && buckets_.size() > kBucketsBeforePruning) ForgetFullBuckets(now);
    auto [it, fresh] = buckets_.try_emplace(RateLimitName(limit) + (":" + key));
    Bucket& b = it->second;
    // The time moves on even when no token is taken, so the same seconds are not credited twice.
    b = Bucket{limit, fresh ? perMinute : Refilled(b, now), now};
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return std::nullopt;
    }
    return Until(b.tokens, perMinute);
}

std::optional<std::chrono::milliseconds> RateLimiter::Wait(RateLimit limit, const std::string& key,
                                                           Clock::time_point now) {
    double perMinute = limits_.PerMinute(limit);
    if (perMinute <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(RateLimitName(limit) + (":" + key));
    // A missing bucket counts as a full one, and none is made just for asking.
    if (it == buckets_.end()) return std::nullopt;
    double tokens = Refilled(it->second, now);
    if (tokens >= 1) return std::nullopt;
    return Until(tokens, perMinute);
}

std::chrono::milliseconds RateLimiter::Until(double tokens, double perMinute) const {
    // Rounded up so the wait is not cut short: 0.5 tokens at 10 per minute give 0.5 * 60000 / 10 =
    // 3000 ms. Both callers return early for a rate of 0, which would divide by zero here.
    return std::chrono::milliseconds(std::int64_t(std::ceil((1 - tokens) * 60000 / perMinute)));
}

void RateLimiter::ForgetFullBuckets(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        return Refilled(entry.second, now) >= limits_.PerMinute(entry.second.limit);
    });
}

}  // namespace server
