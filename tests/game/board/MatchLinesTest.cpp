// Whole matches stay the same, seed by seed: quartet-sim play prints exactly the lines of the
// checked-in table, through the drawn match scene frame by frame, and on the rules alone the
// same matches (the same ranking, throws, captures and handovers; its clock only estimates the
// scene's). Engine work must never change them; only a change of the rules may.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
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

// The match lines `command` prints, without the summary (it carries a wall-clock rate).
std::string Play(const std::string& command) {
    CLI::App app;
    PlayOptions options;
    AddPlayOptions(*app.add_subcommand("play"), options);
    app.parse(command);
    std::ostringstream out, err;
    EXPECT_EQ(RunPlayCommand(options, out, err), 0) << err.str();
    return out.str().substr(0, out.str().rfind("{\"matches\""));
}

// The lines without their clock.
std::string Unclocked(const std::string& lines) {
    return std::regex_replace(lines, std::regex(",\"gameSeconds\":[0-9.]+"), "");
}

TEST_P(MatchLines, AreThoseOfTheTableWhenDrawn) {
    EXPECT_EQ(Play(GetParam().command + " --drawn"), GetParam().lines) << GetParam().command;
}

TEST_P(MatchLines, AreTheSameMatchesOnTheRulesAlone) {
    EXPECT_EQ(Unclocked(Play(GetParam().command)), Unclocked(GetParam().lines))
        << GetParam().command;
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
