// Token buckets: a minute's worth of tokens, refilled evenly, per limit and key.
#include "server/RateLimiter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::RateLimit;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Take answers with nothing when it gets a token and with the time until the next one when the
// bucket is empty. The tests that depend on time pass it in, so an hour goes by without sleeping.
TEST(RateLimiterTest, ABucketHoldsAMinutesWorthAndRefillsEvenly) {
    server::RateLimits limits;
    limits.writesPerUser = 60;  // one a second
    server::RateLimiter limiter(limits);
    auto t0 = server::RateLimiter::Clock::now();
    for (int i = 0; i < 60; ++i) ASSERT_FALSE(limiter.Take(RateLimit::Write, "u", t0)) << i;
    auto wait = limiter.Take(RateLimit::Write, "u", t0);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, milliseconds(1000));
    // The refused call cost nothing: a quarter of a token has come back after 250 ms, which leaves
    // 750 ms.
    EXPECT_EQ(limiter.Take(RateLimit::Write, "u", t0 + milliseconds(250)), milliseconds(750));
    EXPECT_FALSE(limiter.Take(RateLimit::Write, "u", t0 + seconds(1)));
    // One second brought one token, and the call above took it.
    EXPECT_TRUE(limiter.Take(RateLimit::Write, "u", t0 + seconds(1)));
    // Other keys and other limits have their own buckets.
    EXPECT_FALSE(limiter.Take(RateLimit::Write, "v", t0));
    EXPECT_FALSE(limiter.Take(RateLimit::Listen, "u", t0));
}

TEST(RateLimiterTest, AnIdleBucketRefillsOnlyToItsSize) {
    server::RateLimits limits;
    limits.signUpsPerAddress = 2;
    server::RateLimiter limiter(limits);
    auto t0 = server::RateLimiter::Clock::now();
    // At two a minute an hour would bring 120 tokens, but the bucket holds two, so the third call
    // at this time is refused.
    auto later = t0 + std::chrono::hours(1);
    EXPECT_FALSE(limiter.Take(RateLimit::SignUp, "a", t0));
    EXPECT_FALSE(limiter.Take(RateLimit::SignUp, "a", later));
    EXPECT_FALSE(limiter.Take(RateLimit::SignUp, "a", later));
    EXPECT_TRUE(limiter.Take(RateLimit::SignUp, "a", later));
}

TEST(RateLimiterTest, ZeroTurnsALimitOff) {
    server::RateLimits limits;
    // Zero means no limit, not that nothing is allowed.
    limits.invitationsPerUser = 0;
    server::RateLimiter limiter(limits);
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(limiter.Take(RateLimit::Invitation, "u"));
}

}  // namespace

// Made-up keys cannot grow the table past its cap, and the cap never frees a key that is
// being held back: the buckets nearest to full go first.
TEST(RateLimiterTest, TheTableStaysWithinItsCapAndKeepsTheKeysHeldBack) {
    server::RateLimits limits;
    limits.failedLogInsPerAccount = 10;
    limits.maxBuckets = 100;
    server::RateLimiter limiter(limits);
    auto t0 = server::RateLimiter::Clock::now();
    for (int i = 0; i < 10; ++i) ASSERT_FALSE(limiter.Take(RateLimit::FailedLogIn, "owner", t0));
    ASSERT_TRUE(limiter.Take(RateLimit::FailedLogIn, "owner", t0));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(limiter.Take(RateLimit::FailedLogIn, "made-up-" + std::to_string(i), t0));
        ASSERT_LE(limiter.BucketCount(), limits.maxBuckets) << i;
    }
    EXPECT_TRUE(limiter.Take(RateLimit::FailedLogIn, "owner", t0));
    EXPECT_TRUE(limiter.Wait(RateLimit::FailedLogIn, "owner", t0));
}
