/*
 * Limits how often a key may do something, with a bucket of tokens that refills steadily over
 * time. No timer runs: a bucket stores its tokens and the moment they were counted, and Refilled
 * works out the present level when asked. Take, TakeAll and Give go through Refill, which creates
 * buckets and keeps their number down, while Wait only looks. The public methods take the mutex
 * where they touch the buckets; the private helpers rely on it being held already.
 */
#include "server/RateLimiter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

// A limit outside the enumerators gives 0, which the limiter treats as switched off.
double RateLimits::PerWindow(RateLimit limit) const {
    switch (limit) {
        case RateLimit::SignUp: return signUpsPerAddress;
        case RateLimit::LogIn: return logInsPerAddress;
        case RateLimit::FailedLogIn: return failedLogInsPerAccount;
        case RateLimit::Write: return writesPerUser;
        case RateLimit::Listen: return listensPerUser;
        case RateLimit::PushRegistration: return pushRegistrationsPerUser;
        case RateLimit::Invitation: return invitationsPerUser;
        case RateLimit::Read: return readsPerUser;
        case RateLimit::ReadFromAddress: return readsPerAddress;
        case RateLimit::FailedLogInAnywhere: return failedLogInsPerAccountHourly;
        case RateLimit::SignUpHourly: return signUpsPerAddressHourly;
        case RateLimit::InvitationReceived: return invitationsPerRecipient;
    }
    return 0;
}

std::chrono::seconds RateWindow(RateLimit limit) {
    bool hourly = limit == RateLimit::FailedLogInAnywhere || limit == RateLimit::SignUpHourly;
    return std::chrono::seconds(hourly ? 3600 : 60);
}

// These names also begin the bucket keys, so two limits with the same name would share buckets.
const char* RateLimitName(RateLimit limit) {
    switch (limit) {
        case RateLimit::SignUp: return "sign_ups";
        case RateLimit::LogIn: return "log_ins";
        case RateLimit::FailedLogIn: return "failed_log_ins";
        case RateLimit::Write: return "writes";
        case RateLimit::Listen: return "listens";
        case RateLimit::PushRegistration: return "push_registrations";
        case RateLimit::Invitation: return "invitations";
        case RateLimit::Read: return "reads";
        case RateLimit::ReadFromAddress: return "reads_per_address";
        case RateLimit::FailedLogInAnywhere: return "failed_log_ins_per_account";
        case RateLimit::SignUpHourly: return "sign_ups_per_hour";
        case RateLimit::InvitationReceived: return "invitations_received";
    }
    return "unknown";
}

namespace {

// Buckets kept before full ones (which say nothing a fresh bucket would not) are dropped.
constexpr std::size_t kBucketsBeforePruning = 100000;

}  // namespace

// Computes the level without storing it. With 30 tokens per 60 seconds, a bucket left at 2 holds 2
// + 10 * 30 / 60 = 7 after 10 seconds. The cap keeps a long idle time from saving up more than one
// window's worth.
double RateLimiter::Refilled(const Bucket& b, Clock::time_point now) const {
    double size = limits_.PerWindow(b.limit);
    double window = std::chrono::duration<double>(RateWindow(b.limit)).count();
    double elapsed = std::chrono::duration<double>(now - b.at).count();
    return std::min(size, b.tokens + elapsed * size / window);
}

// The returned reference is good only until the next Refill, which may erase buckets. The caller
// holds mutex_.
RateLimiter::Bucket& RateLimiter::Refill(RateLimit limit, const std::string& key,
                                         Clock::time_point now) {
    // Pruning visits the whole map, so it is tried only on every 4096th call.
    if (++takes_ % 4096 == 0 && buckets_.size() > kBucketsBeforePruning) ForgetFullBuckets(now);
    std::string name = RateLimitName(limit) + (":" + key);
    // Only a new key can grow the map, so a known one never triggers eviction here. At the default
    // of 200000, a map still full after forgetting is cut to 150000.
    if (buckets_.size() >= std::max<std::size_t>(limits_.maxBuckets, 1) && !buckets_.contains(name)) {
        ForgetFullBuckets(now);
        // A quarter of room at once, so the sort is paid once per many new keys.
        if (buckets_.size() >= limits_.maxBuckets) DropFullestBuckets(limits_.maxBuckets * 3 / 4, now);
    }
    auto [it, fresh] = buckets_.try_emplace(std::move(name));
    Bucket& b = it->second;
    // The old level is computed from the old time before the assignment replaces both.
    b = Bucket{limit, fresh ? limits_.PerWindow(limit) : Refilled(b, now), now};
    return b;
}

std::optional<std::chrono::milliseconds> RateLimiter::Take(RateLimit limit, const std::string& key,
                                                           Clock::time_point now) {
    return TakeAll({{limit, key}}, now);
}

std::optional<std::chrono::milliseconds> RateLimiter::TakeAll(std::initializer_list<Charge> charges,
                                                              Clock::time_point now) {
    // One lock spans both passes, so no other thread can take a token between the check and the
    // charge.
    std::lock_guard lock(mutex_);
    std::optional<std::chrono::milliseconds> wait;
    for (const auto& [limit, key] : charges) {
        if (limits_.PerWindow(limit) <= 0) continue;
        Bucket& b = Refill(limit, key, now);
        // Keeps the longest wait among the empty buckets, since a retry needs all of them to have
        // a token.
        if (b.tokens < 1) wait = std::max(wait.value_or(std::chrono::milliseconds(0)),
                                          Until(b.tokens, limit));
    }
    if (wait) return wait;
    for (const auto& [limit, key] : charges) {
        // Looks the bucket up again instead of keeping a reference from the first pass, as the
        // Refill of a later charge may have erased it.
        if (limits_.PerWindow(limit) > 0) Refill(limit, key, now).tokens -= 1;
    }
    return std::nullopt;
}

void RateLimiter::Give(RateLimit limit, const std::string& key, Clock::time_point now) {
    if (limits_.PerWindow(limit) <= 0) return;
    std::lock_guard lock(mutex_);
    Bucket& b = Refill(limit, key, now);
    // A key without a bucket starts full, so the cap makes giving to it change nothing.
    b.tokens = std::min(limits_.PerWindow(limit), b.tokens + 1);
}

std::optional<std::chrono::milliseconds> RateLimiter::Wait(RateLimit limit, const std::string& key,
                                                           Clock::time_point now) {
    if (limits_.PerWindow(limit) <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(RateLimitName(limit) + (":" + key));
    // No bucket means a full one. Using find rather than Refill keeps a mere question from adding
    // a bucket.
    if (it == buckets_.end()) return std::nullopt;
    double tokens = Refilled(it->second, now);
    if (tokens >= 1) return std::nullopt;
    return Until(tokens, limit);
}

std::chrono::milliseconds RateLimiter::Until(double tokens, RateLimit limit) const {
    double windowMs = std::chrono::duration<double, std::milli>(RateWindow(limit)).count();
    // At 60 tokens a minute and a level of 0.25, the wait is 0.75 * 60000 / 60 = 750 ms. Rounding
    // up avoids naming a time at which the token is not yet whole. Callers have ruled out a limit
    // of 0, the divisor.
    return std::chrono::milliseconds(
        std::int64_t(std::ceil((1 - tokens) * windowMs / limits_.PerWindow(limit))));
}

// Loses nothing, because Refill would recreate such a bucket just as full.
void RateLimiter::ForgetFullBuckets(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        return Refilled(entry.second, now) >= limits_.PerWindow(entry.second.limit);
    });
}

std::size_t RateLimiter::BucketCount() {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

// An evicted key starts again with a full bucket, so dropping the fullest gives away the fewest
// tokens relative to their limits. Fullness is a share, which makes 15 of 30 equal to 300 of 600.
void RateLimiter::DropFullestBuckets(std::size_t keep, Clock::time_point now) {
    std::vector<std::pair<double, std::string>> byFullness;
    byFullness.reserve(buckets_.size());
    for (const auto& [name, bucket] : buckets_)
        byFullness.emplace_back(Refilled(bucket, now) / limits_.PerWindow(bucket.limit), name);
    const auto drop = byFullness.size() - std::min(keep, byFullness.size());
    // Only the split matters, so a full sort is not needed: with 5 buckets and keep 3, the 2
    // fullest land in front.
    std::nth_element(byFullness.begin(), byFullness.begin() + drop, byFullness.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto it = byFullness.begin(); it != byFullness.begin() + drop; ++it)
        buckets_.erase(it->second);
}

}  // namespace server
