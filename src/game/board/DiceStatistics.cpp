/*
 * Counts the throws of each colour by face in the settings store and judges how even they are.
 * Record loads the stored counts, adds one throw and writes the whole object back, so nothing is
 * cached between calls. For a judgement, a set of counts goes through ChiSquare, and the resulting
 * Test goes to Verdict for its wording.
 */
#include "game/board/DiceStatistics.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "engine/SettingsStore.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

DiceStatistics DiceStatistics::Load(const engine::SettingsStore& store) {
    DiceStatistics stats;
    // With exceptions turned off, broken text parses to a discarded value, which is not an object,
    // so the result is empty counts instead of a throw.
    const auto json = nlohmann::json::parse(store.GetString(KEY, "{}"), nullptr, false);
    if (!json.is_object()) return stats;
    for (const auto& [colour, counts] : json.items()) {
        if (!counts.is_array() || counts.size() != 6) continue;
        Counts c{};
        bool valid = true;
        for (std::size_t face = 0; face < 6; ++face) {
            // One bad face rejects the whole colour, and the next Record then writes the store
            // back without it.
            valid = valid && counts[face].is_number_integer() && counts[face].get<int>() >= 0;
            if (valid) c[face] = counts[face].get<int>();
        }
        if (valid) stats.sides_[colour] = c;
    }
    return stats;
}

void DiceStatistics::Record(engine::SettingsStore& store, const std::string& colour, int value) {
    if (value < 1 || value > 6) return;
    DiceStatistics stats = Load(store);
    // A colour not seen before starts with six zeros. Face 6 goes to index 5.
    ++stats.sides_[colour][std::size_t(value - 1)];
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [side, counts] : stats.sides_) json[side] = counts;
    store.SetString(KEY, json.dump());
}

DiceStatistics::Counts DiceStatistics::Total() const {
    Counts total{};
    for (const auto& [side, counts] : sides_)
        for (std::size_t face = 0; face < 6; ++face) total[face] += counts[face];
    return total;
}

DiceStatistics::Test DiceStatistics::ChiSquare(const Counts& counts) {
    Test test;
    for (int n : counts) test.throws += n;
    // Returns before the division by an expected count of 0, leaving the p-value at 1.
    if (test.throws == 0) return test;
    const double expected = test.throws / 6.0;
    // For 60 throws 10 are expected per face: counts 15, 5, 10, 10, 10, 10 give 2.5 + 2.5 = 5, and
    // a p-value of about 0.42.
    for (int n : counts) test.statistic += (n - expected) * (n - expected) / expected;
    // Upper tail of chi-square with 5 degrees of freedom, in closed form.
    const double x = test.statistic;
    test.pValue = std::erfc(std::sqrt(x / 2)) + std::sqrt(2 / std::numbers::pi) * std::exp(-x / 2) *
                                                    (std::sqrt(x) + std::pow(x, 1.5) / 3);
    return test;
}

std::string DiceStatistics::Verdict(const Test& test) {
    if (test.throws < MIN_THROWS)
        return Fill(Tr("Too few throws to tell yet: {0} more and the numbers start to speak."),
                    {std::to_string(MIN_THROWS - test.throws)});
    const int percent = int(std::lround(test.pValue * 100));
    if (test.pValue >= 0.05)
        return Fill(Tr("These throws look like a fair die: a fair die spreads this unevenly "
                       "{0}% of the time."),
                    {std::to_string(percent)});
    // A p-value of 0.004 rounds to 0 percent, so the text shows at least 1.
    if (test.pValue >= 0.001)
        return Fill(Tr("An unusual spread: a fair die does this only {0}% of the time. Streaks "
                       "happen; keep watching."),
                    {std::to_string(std::max(percent, 1))});
    return Tr(
        "A very unusual spread: a fair die almost never does this (under 0.1% of the "
        "time).");
}

}  // namespace quartet
