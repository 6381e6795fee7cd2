// Online matches through a real quartet-server on loopback, every side its own signed-in
// device and connection: the devices end with one board, also when connections drop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/OnlineCommand.hpp"
#include "apps/sim/SimMatch.hpp"
#include "engine/Runtime.hpp"
#include "support/Instances.hpp"
#include "support/ServerProcess.hpp"

namespace {

// Every line the command printed: one per match, the summary last.
std::vector<nlohmann::json> RunSim(const quartet::OnlineOptions& options) {
    std::ostringstream out, err;
    EXPECT_EQ(quartet::RunOnlineCommand(options, out, err), 0) << out.str() << err.str();
    std::istringstream in(out.str());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    if (lines.empty()) lines.emplace_back();
    return lines;
}

class OnlineOverServer : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    // Every device resumes its session at each reconnect, all from one address.
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret",
                                      0,
                                      {"--rate-log-ins", "0"}};

    quartet::OnlineOptions Options(int players, int matches) const {
        quartet::OnlineOptions options;
        options.server = {"127.0.0.1:" + std::to_string(server.Port())};
        options.players = players;
        options.matches = matches;
        options.concurrency = matches;
        options.seed = std::uint64_t(players * 100 + matches);
        return options;
    }
    // The summary of `matches` at once, the first `drawn` devices of each on the match scene.
    nlohmann::json Play(int players, int rule, int matches, double dropRate, int drawn) {
        auto options = Options(players, matches);
        options.dropRate = dropRate;
        options.rule = rule;
        options.drawnDevices = drawn;
        return RunSim(options).back();
    }
};

constexpr int kAllDrawn = 4;

TEST_F(OnlineOverServer, TwoAndFourDrawnDevicesEndWithOneBoardUnderEitherRule) {
    for (const auto& [players, rule] : {std::pair{2, 0}, {4, 0}, {2, 1}, {4, 1}}) {
        SCOPED_TRACE(testing::Message() << players << " players, rule " << rule);
        const auto summary = Play(players, rule, 1, 0, kAllDrawn);
        EXPECT_EQ(summary["matches"], 1);
        EXPECT_EQ(summary["desyncs"], 0);
        EXPECT_EQ(summary["stuck"], 0);
        EXPECT_GT(summary["throwToReplayMs"]["samples"], 20);
    }
}

// Devices on the rules alone, and beside them one or two on the match scene: every device
// writes and replays the same documents, so all end on the scene's board.
TEST_F(OnlineOverServer, DevicesOnTheRulesEndOnTheBoardOfTheDrawnOnes) {
    for (const int players : {2, 3, 4}) {
        for (const int drawn : {0, 1, players - 1}) {
            SCOPED_TRACE(testing::Message() << players << " players, " << drawn << " drawn");
            const auto summary = Play(players, 0, 1, 0, drawn);
            EXPECT_EQ(summary["matches"], 1);
            EXPECT_EQ(summary["desyncs"], 0);
            EXPECT_EQ(summary["stuck"], 0);
            EXPECT_GT(summary["throwToReplayMs"]["samples"], 20);
        }
    }
}

TEST_F(OnlineOverServer, DroppedConnectionsResumeWithoutSkippingOrRepeatingAnEntry) {
    for (const int drawn : {0, 1}) {
        SCOPED_TRACE(testing::Message() << drawn << " drawn");
        const auto summary = Play(3, 0, 2, 0.1, drawn);
        EXPECT_EQ(summary["desyncs"], 0);
        EXPECT_EQ(summary["stuck"], 0);
    }
}

TEST_F(OnlineOverServer, MoreDevicesOnADriverThreadStartNoMoreThreads) {
    std::map<int, nlohmann::json> byMatches;
    for (const int matches : {1, 3}) {
        auto options = Options(2, matches);
        options.threads = 1;
        const auto summary = RunSim(options).back();
        EXPECT_EQ(summary["desyncs"], 0);
        byMatches[matches] = summary["devices"];
    }
    EXPECT_EQ(byMatches[1]["peak"], 2);
    EXPECT_EQ(byMatches[3]["peak"], 6);
    EXPECT_GT(byMatches[1]["processThreads"], 0);
    EXPECT_EQ(byMatches[3]["processThreads"], byMatches[1]["processThreads"]);
}

TEST_F(OnlineOverServer, APacedMatchIsTheSameMatchPlayedNoFasterThanItsPace) {
    // The pace is that of the game time the match scene takes.
    auto options = Options(2, 1);
    options.drawnDevices = kAllDrawn;
    options.seed = 31;
    options.frameSeconds = 0.1;
    const auto fast = RunSim(options);
    options.pace = 200;
    const auto paced = RunSim(options);
    ASSERT_EQ(fast.size(), 2u);
    ASSERT_EQ(paced.size(), 2u);
    EXPECT_TRUE(paced[0]["identical"]);
    EXPECT_EQ(paced[0]["ranking"], fast[0]["ranking"]);
    EXPECT_EQ(paced[0]["throws"], fast[0]["throws"]);
    const auto& summary = paced.back();
    EXPECT_EQ(summary["pace"], 200);
    EXPECT_TRUE(summary.contains("lateFrames"));
    EXPECT_FALSE(fast.back().contains("lateFrames"));
    // No device's clock ran ahead of the pace by more than the few frames a woken device may.
    const double gameSeconds = paced[0]["gameSeconds"];
    EXPECT_GT(gameSeconds, 100);
    EXPECT_GE(double(summary["seconds"]), (gameSeconds - 1) / options.pace);
}

// Matches on several driver threads, their devices spread over two instances of one
// service (on SQLite both are one server).
class OnlineOverInstances : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (!servers.Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    quartet::OnlineOptions Options(int players, int matches, std::uint64_t seed) const {
        quartet::OnlineOptions options;
        options.server = {"127.0.0.1:" + std::to_string(servers.PortA()),
                          "127.0.0.1:" + std::to_string(servers.PortB())};
        options.players = players;
        options.matches = matches;
        options.concurrency = 3;
        options.seed = seed;
        return options;
    }
    // The lines of the matches, each checked to have ended with one board on every device.
    static std::vector<nlohmann::json> PlayAll(const quartet::OnlineOptions& options) {
        auto lines = RunSim(options);
        EXPECT_EQ(lines.size(), std::size_t(options.matches + 1));
        EXPECT_EQ(lines.back()["desyncs"], 0);
        EXPECT_EQ(lines.back()["stuck"], 0);
        lines.pop_back();
        for (const auto& line : lines) EXPECT_TRUE(line["identical"]) << line;
        return lines;
    }
    testsupport::Instances servers{
        GetParam(), "quartet_sim", {"--rate-log-ins", "0", "--rate-sign-ups", "0"}};
};

TEST_P(OnlineOverInstances, MatchesOnSeveralThreadsPlayAsTheyDoOnOne) {
    auto options = Options(2, 6, 12);
    options.dropRate = 0.05;
    // Each match's course follows from its devices' seeds, whichever thread plays it, with
    // whichever neighbours, and however its connections drop.
    std::map<int, nlohmann::json> byMatch[2];
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        options.threads = threads;
        for (const auto& line : PlayAll(options))
            byMatch[threads > 1][line["match"]] = {line["ranking"], line["throws"]};
    }
    EXPECT_EQ(byMatch[0].size(), std::size_t(options.matches));
    EXPECT_EQ(byMatch[0], byMatch[1]);
}

// The document at `path` read through `device` once `done` holds for it (read again while
// the last writes may still be on their way); none when it never does.
std::optional<services::DocumentSnapshot> ReadUntil(
    quartet::HeadlessDevice& device, const std::string& path,
    const std::function<bool(const services::DocumentSnapshot&)>& done) {
    for (int reads = 0; reads < 100; ++reads) {
        std::optional<services::Result<services::DocumentSnapshot>> read;
        device.Game().services.database->Get(path, [&](auto result) { read = std::move(result); });
        while (!read) {
            if (device.Pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            device.Frame();
        }
        if (read->Ok() && done(read->value)) return read->value;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// The device's entry of `room` in its user's room list once it holds the leader board.
std::optional<nlohmann::json> FinalEntry(quartet::HeadlessDevice& device, const std::string& room) {
    const std::string path = "users/" + device.Game().authentication.user->uid + "/myRooms/" + room;
    const auto entry = ReadUntil(device, path, [](const services::DocumentSnapshot& entry) {
        return entry.ContainsField("LeaderBoard");
    });
    if (!entry) return std::nullopt;
    return entry->data;
}

TEST_P(OnlineOverInstances, EveryPlayersRoomEntryEndsWithTheLeaderBoardAndTheRoomIsDeleted) {
    for (const int players : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << players << " players");
        auto options = Options(players, 1, std::uint64_t(40 + players));
        options.frameSeconds = 0.1;
        std::vector<services::ConnectionOptions> instances(2);
        instances[0].port = servers.PortA();
        instances[1].port = servers.PortB();
        std::ostringstream out;
        quartet::SimResults results(out);
        quartet::SimMatch match(options, instances, 0, {});
        while (!match.Finished(results))
            if (match.StepDue(std::chrono::milliseconds(1), std::nullopt, [] {}) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto line = nlohmann::json::parse(out.str());
        ASSERT_TRUE(line["identical"]) << line;
        ASSERT_EQ(line["ranking"].size(), std::size_t(players));
        std::map<std::string, std::string> uidOf;  // colour -> the user who played it
        for (std::size_t i = 0; i < match.DeviceCount(); ++i)
            uidOf[match.Device(i).MyColor()] = match.Device(i).Game().authentication.user->uid;
        for (std::size_t i = 0; i < match.DeviceCount(); ++i) {
            quartet::HeadlessDevice& device = match.Device(i);
            SCOPED_TRACE(device.MyColor());
            const auto entry = FinalEntry(device, line["room"]);
            ASSERT_TRUE(entry) << "no leader board in the player's room entry";
            const auto& board = (*entry)["LeaderBoard"];
            ASSERT_EQ(board.size(), std::size_t(players)) << *entry;
            for (std::size_t k = 0; k < board.size(); ++k) {
                const std::string colour = line["ranking"][k];
                EXPECT_EQ(board[k]["Color"], colour) << *entry;
                EXPECT_EQ(board[k]["Uid"], uidOf[colour]) << *entry;
            }
        }
        // The devices of the players who did not finish first delete the finished room.
        const std::string room = line["room"];
        EXPECT_TRUE(ReadUntil(match.Device(0), "allPlayRooms/" + room,
                              [](const services::DocumentSnapshot& doc) { return !doc.Exists(); }))
            << "the finished room is still there";
    }
}

TEST_P(OnlineOverInstances, FourDevicesEndEveryMatchThoughTheLosersDeleteTheRoomAtOnce) {
    // Each device that did not win deletes the room right after writing its last entries,
    // which the devices on the other instance must still hear.
    PlayAll(Options(4, 3, 4));
}

INSTANTIATE_TEST_SUITE_P(Stores, OnlineOverInstances, ::testing::Values("sqlite", "postgresql"));

}  // namespace
