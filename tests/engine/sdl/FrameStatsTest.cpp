// Frame-time percentiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "engine/sdl/FrameStats.hpp"

namespace engine::sdl {
namespace {

// Records frame times and checks the summary made from them: all zeros for no frames, percentiles
// that are real recorded values and do not depend on the order of recording, and a maximum that
// keeps a single outlier.
TEST(FrameStatsTest, NoFramesGiveZeros) {
    const FrameSummary s = FrameStats{}.Summary();
    EXPECT_EQ(s.frames, 0u);
    EXPECT_EQ(s.p50, 0);
    EXPECT_EQ(s.max, 0);
}

TEST(FrameStatsTest, PercentilesAreNearestRanksWhateverTheOrder) {
    // 1..200 ms shuffled: the nearest-rank p50 is the 100th value and p99 the 198th.
    std::vector<double> ms(200);
    std::iota(ms.begin(), ms.end(), 1.0);
    // The fixed seed gives the same order on every run, so a failure can be repeated.
    std::shuffle(ms.begin(), ms.end(), std::mt19937(7));
    FrameStats stats;
    for (double m : ms) stats.Record(m);
    const FrameSummary s = stats.Summary();
    EXPECT_EQ(s.frames, 200u);
    EXPECT_EQ(s.p50, 100);
    EXPECT_EQ(s.p99, 198);
    EXPECT_EQ(s.max, 200);
    EXPECT_NE(s.ToString().find("p99 198.00 ms"), std::string::npos);
}

TEST(FrameStatsTest, OneSlowFrameShowsInMaxButNotInTheMedian) {
    FrameStats stats;
    for (int i = 0; i < 99; ++i) stats.Record(2);
    stats.Record(40);
    const FrameSummary s = stats.Summary();
    EXPECT_EQ(s.p50, 2);
    // Of 100 values the nearest rank for p99 is the 99th, which is still 2; the slow frame is the
    // 100th and shows only in the maximum.
    EXPECT_EQ(s.p99, 2);
    EXPECT_EQ(s.max, 40);
}

}  // namespace
}  // namespace engine::sdl
