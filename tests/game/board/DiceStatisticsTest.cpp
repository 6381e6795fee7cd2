/*
 * Checks the fairness figures for thrown dice, from raw counts per face to the sentence shown to
 * the player. Counts are recorded per side in a settings store, loaded back and summed over the
 * sides; a chi-square test turns such counts into a statistic and a p-value, and the verdict puts
 * that result into words. The store is the only state shared between recording and loading.
 */
#include <gtest/gtest.h>

#include "engine/SettingsStore.hpp"
#include "game/board/DiceStatistics.hpp"

namespace {

using quartet::DiceStatistics;

TEST(DiceStatistics, TheChiSquareTestMatchesTheTableOfTheDistribution) {
    struct Case {
        DiceStatistics::Counts counts;
        double statistic, pValue;
    };
    // The statistic sums the squared differences from the expected count, divided by that count.
    // In the second row 60 throws expect 10 per face, so 12 and 8 give (4 + 4) / 10 = 0.8.
    const Case cases[] = {
        {{10, 10, 10, 10, 10, 10}, 0, 1},
        {{12, 8, 10, 10, 10, 10}, 0.8, 0.9770333},
        {{20, 10, 10, 10, 10, 0}, 20, 0.0012497},
        {{0, 0, 0, 0, 0, 6}, 30, 0.0000147486},
    };
    for (const Case& c : cases) {
        const auto test = DiceStatistics::ChiSquare(c.counts);
        EXPECT_NEAR(test.statistic, c.statistic, 1e-9);
        EXPECT_NEAR(test.pValue, c.pValue, 1e-6) << c.statistic;
    }
    // Without throws the expected count would be zero, so empty counts are a case of their own.
    EXPECT_EQ(DiceStatistics::ChiSquare({}).throws, 0);
}

TEST(DiceStatistics, TheVerdictSaysInPlainWordsWhatTheNumbersMean) {
    struct Case {
        DiceStatistics::Counts counts;
        const char* says;
    };
    // The first row is perfectly even, yet 30 throws are too few to judge. The third gives (900 +
    // 900) / 100 = 18.
    const Case cases[] = {
        {{5, 5, 5, 5, 5, 5}, "Too few throws"},
        {{100, 98, 103, 99, 101, 99}, "look like a fair die"},
        {{130, 100, 100, 100, 100, 70}, "unusual spread"},
        {{300, 100, 100, 100, 100, 0}, "very unusual"},
    };
    for (const Case& c : cases)
        EXPECT_NE(DiceStatistics::Verdict(DiceStatistics::ChiSquare(c.counts)).find(c.says),
                  std::string::npos)
            << c.says;
}

TEST(DiceStatistics, ThrowsAreCountedPerSideInTheSettingsStore) {
    engine::SettingsStore store;
    DiceStatistics::Record(store, "red", 6);
    DiceStatistics::Record(store, "red", 6);
    DiceStatistics::Record(store, "blue", 1);
    DiceStatistics::Record(store, "blue", 7);  // not a face: ignored
    const auto stats = DiceStatistics::Load(store);
    EXPECT_EQ(stats.sides().at("red"), (DiceStatistics::Counts{0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(stats.Total(), (DiceStatistics::Counts{1, 0, 0, 0, 0, 2}));
    // Three kinds of damage: text that does not parse, a list without six counts, and a negative
    // count. Each must load as no sides at all.
    for (const char* damaged : {"not json", "{\"red\": [1, 2]}", "{\"red\": [1,2,3,4,5,-6]}"}) {
        store.SetString(DiceStatistics::KEY, damaged);
        EXPECT_TRUE(DiceStatistics::Load(store).sides().empty()) << damaged;
        DiceStatistics::Record(store, "green", 3);  // counting starts again, nothing breaks
        // Index 2 holds the face three, as counts start at face one.
        EXPECT_EQ(DiceStatistics::Load(store).Total()[2], 1) << damaged;
    }
}

}  // namespace
