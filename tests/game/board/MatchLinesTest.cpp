// Whole matches stay the same, seed by seed: quartet-sim play prints exactly the lines of the
// checked-in table. Engine work must never change them; only a change of the rules may.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/PlayCommand.hpp"

namespace {

using namespace quartet;

struct MatchGroup {
    std::string command;  // the "play ..." line
    std::string lines;    // the match lines expected from it
};

std::vector<MatchGroup> ReadTable() {
    std::ifstream in(QUARTET_MATCH_LINES_FILE);
    std::vector<MatchGroup> groups;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("play "))
            groups.push_back({line, ""});
        else if (!line.starts_with("#") && !groups.empty())
            groups.back().lines += line + "\n";
    }
    return groups;
}

void PrintTo(const MatchGroup& group, std::ostream* os) {
    *os << group.command;
}

class MatchLines : public testing::TestWithParam<MatchGroup> {};

TEST(MatchLinesTable, HasGroupsOfLines) {
    const auto groups = ReadTable();
    ASSERT_FALSE(groups.empty()) << "cannot read " << QUARTET_MATCH_LINES_FILE;
    for (const auto& group : groups) EXPECT_FALSE(group.lines.empty()) << group.command;
}

TEST_P(MatchLines, AreThoseOfTheTable) {
    CLI::App app;
    PlayOptions options;
    AddPlayOptions(*app.add_subcommand("play"), options);
    ASSERT_NO_THROW(app.parse(GetParam().command)) << GetParam().command;
    std::ostringstream out, err;
    ASSERT_EQ(RunPlayCommand(options, out, err), 0) << err.str();
    // Every line but the summary, which carries a wall-clock rate.
    const std::string lines = out.str().substr(0, out.str().rfind("{\"matches\""));
    EXPECT_EQ(lines, GetParam().lines) << GetParam().command;
}

// Named after the options, as in "players_4_rule_classic_mode_computer_seed_1_matches_6".
std::string GroupName(const testing::TestParamInfo<MatchGroup>& info) {
    std::string name;
    for (char c : info.param.command.substr(5)) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c));
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MatchLines, testing::ValuesIn(ReadTable()), GroupName);

}  // namespace
