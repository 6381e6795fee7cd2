#pragma once
// Token buckets per address or per user for the requests a stranger could repeat cheaply.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

/// The requests that are rate-limited.
enum class RateLimit { SignUp, LogIn, FailedLogIn, Write, Listen, PushRegistration, Invitation };

/// Tokens per minute of each limit; a bucket holds one minute's worth. 0 turns a limit off.
struct RateLimits {
    double signUpsPerAddress = 30;
    double logInsPerAddress = 60;
    double failedLogInsPerAccount = 10;
    double writesPerUser = 1200;
    double listensPerUser = 600;
    double pushRegistrationsPerUser = 20;
    double invitationsPerUser = 60;

    /// The per-minute rate of `limit`.
    double PerMinute(RateLimit limit) const;
};

/// The metric label and log name of a limit ("sign_ups", ...).
const char* RateLimitName(RateLimit limit);

/// Buckets by limit and key (an address, a uid or an account); thread-safe.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimiter(RateLimits limits) : limits_(limits) {}
    /// Takes one token of `limit` for `key`; when the bucket is empty, nothing is taken and
    /// the wait until a token is back is returned.
    std::optional<std::chrono::milliseconds> Take(RateLimit limit, const std::string& key,
                                                  Clock::time_point now = Clock::now());
    /// The wait until `key` has a token of `limit`, taking nothing; none when it has one.
    std::optional<std::chrono::milliseconds> Wait(RateLimit limit, const std::string& key,
                                                  Clock::time_point now = Clock::now());
    /// The settings.
    const RateLimits& Limits() const { return limits_; }

  private:
    struct Bucket {
        RateLimit limit = RateLimit::SignUp;
        double tokens = 0;
        Clock::time_point at;
    };
    double Refilled(const Bucket& b, Clock::time_point now) const;
    std::chrono::milliseconds Until(double tokens, double perMinute) const;
    void ForgetFullBuckets(Clock::time_point now);

    RateLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::uint64_t takes_ = 0;
};

}  // namespace server
