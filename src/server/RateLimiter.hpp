#pragma once
// Token buckets per address or per user for the requests a stranger could repeat cheaply.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace server {

/// The requests that are rate-limited.
enum class RateLimit {
    SignUp,
    LogIn,
    FailedLogIn,
    Write,
    Listen,
    PushRegistration,
    Invitation,
    Read,
    ReadFromAddress,
    FailedLogInAnywhere,
    SignUpHourly,
    InvitationReceived,
};

/// Tokens per window of each limit (a minute, or an hour for the hourly ones); a bucket holds
/// one window's worth. 0 turns a limit off.
struct RateLimits {
    double signUpsPerAddress = 30;
    double logInsPerAddress = 60;
    /// Failed log-ins of one account from one address.
    double failedLogInsPerAccount = 10;
    double writesPerUser = 1200;
    double listensPerUser = 600;
    double pushRegistrationsPerUser = 20;
    double invitationsPerUser = 60;
    /// Reads (get, query) of one user (the address before sign-in).
    double readsPerUser = 1200;
    /// Reads from one address, whoever signed in there.
    double readsPerAddress = 6000;
    /// Failed log-ins of one account from every address together, per hour.
    double failedLogInsPerAccountHourly = 100;
    /// Sign-ups from one address per hour.
    double signUpsPerAddressHourly = 60;
    /// Invitations one user receives, from everyone together.
    double invitationsPerRecipient = 30;
    /// Buckets kept at most, whatever keys strangers make up: past it, the buckets nearest
    /// to full (which say least) go first.
    std::size_t maxBuckets = 200000;

    /// The tokens per window of `limit`.
    double PerWindow(RateLimit limit) const;
};

/// The window of `limit`: a minute, or an hour.
std::chrono::seconds RateWindow(RateLimit limit);

/// The metric label and log name of a limit ("sign_ups", ...).
const char* RateLimitName(RateLimit limit);

/// Buckets by limit and key (an address, a uid or an account); thread-safe.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    /// One bucket: a limit and the key it counts.
    using Charge = std::pair<RateLimit, std::string>;
    explicit RateLimiter(RateLimits limits) : limits_(limits) {}
    /// Takes one token of `limit` for `key`; when the bucket is empty, nothing is taken and
    /// the wait until a token is back is returned.
    std::optional<std::chrono::milliseconds> Take(RateLimit limit, const std::string& key,
                                                  Clock::time_point now = Clock::now());
    /// Takes one token of every charge, or none when one of them is empty (its wait returned).
    std::optional<std::chrono::milliseconds> TakeAll(std::initializer_list<Charge> charges,
                                                     Clock::time_point now = Clock::now());
    /// Gives back one token taken from `limit` for `key` (never beyond the bucket's size).
    void Give(RateLimit limit, const std::string& key, Clock::time_point now = Clock::now());
    /// The wait until `key` has a token of `limit`, taking nothing; none when it has one.
    std::optional<std::chrono::milliseconds> Wait(RateLimit limit, const std::string& key,
                                                  Clock::time_point now = Clock::now());
    /// How many buckets are kept now.
    std::size_t BucketCount();
    /// The settings.
    const RateLimits& Limits() const { return limits_; }

  private:
    struct Bucket {
        RateLimit limit = RateLimit::SignUp;
        double tokens = 0;
        Clock::time_point at;
    };
    // The bucket of `limit` and `key`, refilled to `now` (fresh ones full).
    Bucket& Refill(RateLimit limit, const std::string& key, Clock::time_point now);
    double Refilled(const Bucket& b, Clock::time_point now) const;
    std::chrono::milliseconds Until(double tokens, RateLimit limit) const;
    void ForgetFullBuckets(Clock::time_point now);
    void DropFullestBuckets(std::size_t keep, Clock::time_point now);

    RateLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::uint64_t takes_ = 0;
};

}  // namespace server
