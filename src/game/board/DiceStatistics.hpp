#pragma once
// This device's throws per face and per side, kept in the settings store under "diceStats",
// and the chi-square test that tells whether they look like a fair die.
#include <array>
#include <map>
#include <string>

namespace engine {
class SettingsStore;
}

namespace quartet {

class DiceStatistics {
  public:
    using Counts = std::array<int, 6>;
    /// Settings-store key of the counts (a JSON object: colour -> six counts).
    static constexpr const char* KEY = "diceStats";
    /// Fewer throws than this tell nothing either way.
    static constexpr int MIN_THROWS = 60;

    /// The counts stored in `store`; an unreadable value reads as none.
    static DiceStatistics Load(const engine::SettingsStore& store);
    /// Adds one ordinary throw (drawn from 1 to 6) of `colour` to the stored counts.
    static void Record(engine::SettingsStore& store, const std::string& colour, int value);

    /// Counts per side, by colour.
    const std::map<std::string, Counts>& sides() const { return sides_; }
    /// Counts of every side together.
    Counts Total() const;

    struct Test {
        int throws = 0;
        double statistic = 0;  // chi-square with five degrees of freedom
        double pValue = 1;     // chance that a fair die spreads at least this unevenly
    };
    /// The chi-square test of `counts` against one sixth each.
    static Test ChiSquare(const Counts& counts);
    /// The test in plain words.
    static std::string Verdict(const Test& test);

  private:
    std::map<std::string, Counts> sides_;
};

}  // namespace quartet
