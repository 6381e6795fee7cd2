// Online matches through a real quartet-server on loopback, every side its own signed-in
// device and connection: the devices end with one board, also when connections drop.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/OnlineCommand.hpp"
#include "support/ServerProcess.hpp"

namespace {

nlohmann::json LastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return nlohmann::json::parse(last);
}

class OnlineOverServer : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    // Every device resumes its session at each reconnect, all from one address.
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret", 0, {"--rate-log-ins", "0"}};

    nlohmann::json Play(int players, int rule, int matches, double dropRate) {
        quartet::OnlineOptions options;
        options.server = "127.0.0.1:" + std::to_string(server.Port());
        options.players = players;
        options.matches = matches;
        options.concurrency = matches;
        options.dropRate = dropRate;
        options.rule = rule;
        options.seed = std::uint64_t(players * 100 + matches);
        std::ostringstream out, err;
        EXPECT_EQ(quartet::RunOnlineCommand(options, out, err), 0) << out.str() << err.str();
        return LastLine(out.str());
    }
};

TEST_F(OnlineOverServer, TwoAndFourDevicesEndWithOneBoardUnderEitherRule) {
    for (const auto& [players, rule] : {std::pair{2, 0}, {4, 0}, {2, 1}, {4, 1}}) {
        SCOPED_TRACE(testing::Message() << players << " players, rule " << rule);
        const auto summary = Play(players, rule, 1, 0);
        EXPECT_EQ(summary["matches"], 1);
        EXPECT_EQ(summary["desyncs"], 0);
        EXPECT_EQ(summary["stuck"], 0);
        EXPECT_GT(summary["throwToReplayMs"]["samples"], 20);
    }
}

TEST_F(OnlineOverServer, DroppedConnectionsResumeWithoutSkippingOrRepeatingAnEntry) {
    const auto summary = Play(3, 0, 2, 0.1);
    EXPECT_EQ(summary["desyncs"], 0);
    EXPECT_EQ(summary["stuck"], 0);
}

}  // namespace
