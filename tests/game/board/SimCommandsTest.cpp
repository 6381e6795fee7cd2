// quartet-sim: the board map and its check, deterministic matches, stuck detection, and
// replays that restore a snapshot exactly and play given throws and pieces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoardTestKit.hpp"
#include "apps/sim/BoardCommand.hpp"
#include "apps/sim/PlayCommand.hpp"
#include "apps/sim/ReplayCommand.hpp"

namespace {

using namespace boardtest;

// The process id keeps test processes that run at the same time from writing over each other's
// files. Within one process the same name gives the same path, so each caller picks its own and
// removes the file when done.
std::filesystem::path TempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("quartet-sim-" + std::to_string(::getpid()) + "-" + name);
}

// Every line but the summary, which carries a wall-clock rate.
std::string MatchLines(const std::string& out) {
    // The summary is the last object written, so the search runs from the end. Without a summary
    // rfind gives npos and the whole output is kept.
    return out.substr(0, out.rfind("{\"matches\""));
}

TEST(SimBoard, PrintsTheMapAndAcceptsTheShippedBoard) {
    std::ostringstream out, err;
    EXPECT_EQ(RunBoardCommand(BoardData::DefaultPath(), 1, out, err), 0) << err.str();
    const std::string map = out.str();
    std::istringstream lines(map);
    std::string line;
    // The map has to come first in the output: the first fifteen lines are read as its rows, while
    // the legend and the verdict may stand anywhere.
    for (int row = 0; row < 15; ++row) {
        std::getline(lines, line);
        EXPECT_EQ(line.size(), 15u) << row;
    }
    EXPECT_NE(map.find("legend"), std::string::npos);
    EXPECT_NE(map.find("is valid"), std::string::npos);
}

TEST(SimBoard, ABrokenBoardExitsWithOneNamingTheCell) {
    std::ifstream in(BoardData::DefaultPath());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto at = text.find("\"max\": 5");
    ASSERT_NE(at, std::string::npos);
    // Both texts are eight characters long, so only the digit changes and the file stays
    // well-formed JSON. The command must then fail on the board's rules and not on its syntax.
    text.replace(at, 8, "\"max\": 6");
    const auto file = TempFile("board.json");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // command opens the file.
    std::ofstream(file) << text;
    std::ostringstream out, err;
    EXPECT_EQ(RunBoardCommand(file.string(), 0, out, err), 1);
    EXPECT_NE(err.str().find("cell "), std::string::npos) << err.str();
    std::filesystem::remove(file);
}

TEST(SimPlay, TheSameSeedPlaysTheSameMatchesOnAnyNumberOfJobs) {
    PlayOptions options;
    options.matches = 2;
    options.players = 2;
    options.seed = 40;
    options.mode = GameSetting::LOCAL;
    std::ostringstream first, second, err;
    ASSERT_EQ(RunPlayCommand(options, first, err), 0) << err.str();
    // Only the number of jobs differs between the two runs, so a difference in the match lines can
    // come only from how the matches are spread and collected.
    options.jobs = 3;
    ASSERT_EQ(RunPlayCommand(options, second, err), 0) << err.str();
    EXPECT_EQ(MatchLines(first.str()), MatchLines(second.str()));
    EXPECT_NE(first.str().find("\"ranking\":[\""), std::string::npos);
}

TEST(SimPlay, AMatchThatRunsOutOfTimeIsReportedStuck) {
    MatchSetup setup;
    setup.seed = 3;
    // Twenty seconds of game time are too few to finish a match, so the limit ends it. The last
    // snapshot must still be filled in, as it is what a replay starts from.
    setup.maxGameSeconds = 20;
    const MatchResult result = PlayMatch(setup);
    EXPECT_TRUE(result.stuck);
    EXPECT_FALSE(result.lastSnapshot.empty());
}

TEST(SimReplay, RestoresExactlyAndPlaysTheGivenThrows) {
    std::vector<std::string> passes;
    MatchSetup setup;
    setup.players = 2;
    setup.seed = 21;
    PlayMatch(setup, [&](const std::string& text) { passes.push_back(text); });
    // Index 20 needs at least 21 collected passes.
    ASSERT_GT(passes.size(), 20u);
    const std::string snapshot = passes[20];
    const auto file = TempFile("snapshot.json");
    std::ofstream(file) << snapshot;
    ReplayOptions options;
    options.snapshotFile = file.string();
    std::ostringstream same, err;
    ASSERT_EQ(RunReplayCommand(options, same, err), 0) << err.str();
    // With no throws given, the replay only restores and saves again, so its output is the input
    // plus a line end.
    EXPECT_EQ(same.str(), snapshot + "\n");

    std::string error;
    const GameData data = *GameData::FromJson(snapshot, error);
    // The side comes from the snapshot itself, so the expected event fits whichever side is on
    // turn at that pass.
    const std::string side = *data.turn;
    options.dice = {6};
    options.events = true;
    std::ostringstream played;
    ASSERT_EQ(RunReplayCommand(options, played, err), 0) << err.str();
    EXPECT_NE(played.str().find("{\"event\":\"throw\",\"side\":\"" + side + "\",\"value\":6"),
              std::string::npos)
        << played.str();
    // Only the start of a snapshot reads {"md"; the sides have an md key too, but it follows a
    // comma. The last match is therefore the position after the throw, behind all event lines.
    const std::string result = played.str().substr(played.str().rfind("{\"md\""));
    EXPECT_NE(result, snapshot + "\n");

    // Seven is no die face, so the command refuses it with exit code 1.
    options.dice = {7};
    std::ostringstream refused;
    EXPECT_EQ(RunReplayCommand(options, refused, err), 1);
    std::filesystem::remove(file);
}

}  // namespace
