/*
 * Checks that a seed makes the draws repeatable and that Range draws evenly from its lower bound
 * up to, but not including, the upper one, giving the lower bound when the range is empty or
 * reversed.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/Random.hpp"

TEST(Random, TheSameSeedGivesTheSameDraws) {
    engine::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.Range(1, 7);
        EXPECT_EQ(x, b.Range(1, 7));
        differs |= x != c.Range(1, 7);
    }
    EXPECT_TRUE(differs);
}

TEST(Random, RangeIsUniformWithinItsBounds) {
    engine::Random r(7);
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) {
        const int x = r.Range(1, 7);
        ASSERT_GE(x, 1);
        ASSERT_LT(x, 7);
        ++counts[std::size_t(x - 1)];
    }
    // Each value is expected 60000 / 6 = 10000 times with a standard deviation of about 91, so 500
    // leaves ample room.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
}
