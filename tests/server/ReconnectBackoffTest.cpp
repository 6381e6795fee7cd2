// The reconnect schedule: doubling waits with jitter, capped, reset by a success.
#include "server/ReconnectBackoff.hpp"

#include <gtest/gtest.h>

namespace {

using Millis = server::ReconnectBackoff::Millis;

// Reports failures and a success to a back-off at one fixed time and checks the wait it then
// gives, which lies between half the current step and the whole step.
TEST(ReconnectBackoffTest, WaitsDoubleWithJitterUpToTheLongestAndResetOnSuccess) {
    server::ReconnectBackoff backoff("db", Millis(100), Millis(1000), 7);
    auto now = server::ReconnectBackoff::Clock::now();
    EXPECT_FALSE(backoff.Wait(now)) << "no wait before the first failure";
    // The steps are 100, 200, 400 and 800; the next would be 1600 and is cut to 1000, so the range
    // stays at 500 to 1000.
    const std::pair<long, long> expected[] = {{50, 100}, {100, 200}, {200, 400}, {400, 800},
                                              {500, 1000}, {500, 1000}};
    for (const auto& [low, high] : expected) {
        backoff.Failed("refused", now);
        auto wait = backoff.Wait(now);
        ASSERT_TRUE(wait);
        EXPECT_GE(wait->count(), low);
        EXPECT_LE(wait->count(), high);
        // The wait runs from the failure, so it is over once the upper bound has passed.
        EXPECT_FALSE(backoff.Wait(now + Millis(high)));
    }
    backoff.Succeeded();
    EXPECT_FALSE(backoff.Wait(now));
    backoff.Failed("refused", now);
    // The step is back at 100, not still at 1000.
    EXPECT_LE(backoff.Wait(now)->count(), 100);
}

}  // namespace
