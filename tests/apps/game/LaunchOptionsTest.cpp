/*
 * Turns command lines into launch options inside the test process and compares the result field by
 * field, with no game started. The parsing tests go through one helper, which builds an argv,
 * hides what the parser prints and hands back the options or nothing, with the exit code written
 * through a reference. Accepted lines are judged by their options, refused ones by the lack of
 * options together with the exit code. The last test leaves the parser aside and ranks the sources
 * a server address can come from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameWorld.hpp"
#include "LaunchOptions.hpp"
#include "engine/SettingsStore.hpp"

namespace {

using quartet::app::LaunchOptions;

std::optional<LaunchOptions> Parse(std::vector<std::string> args, int& exitCode) {
    // The name goes in before any pointer is taken: inserting at the front moves the strings, and
    // pointers to their characters taken earlier could dangle.
    args.insert(args.begin(), "quartet");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Whatever the parser prints for deliberately bad lines stays out of the test output. Both
    // captures must be ended below, since the next call starts new ones.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto options = quartet::app::ParseLaunchOptions(int(argv.size()), argv.data(), exitCode);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return options;
}

}  // namespace

TEST(LaunchOptionsTest, AcceptedCommandLinesGiveTheirSettings) {
    int exitCode = 0;
    auto o = Parse(
        {"--play", "computer", "--players", "3", "--colour", "blue", "--autoplay", "--screenshot",
         "shot.png", "--after", "2.5", "--fast", "--frame-stats", "--verbose", "--debug-log"},
        exitCode);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->verbose && o->debugLog);
    EXPECT_EQ(o->play, "computer");
    EXPECT_EQ(o->players, 3);
    EXPECT_EQ(o->colour, "blue");
    EXPECT_TRUE(o->autoplay && o->fast && o->frameStats);
    EXPECT_EQ(o->screenshot, "shot.png");
    EXPECT_DOUBLE_EQ(o->after, 2.5);

    o = Parse({}, exitCode);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->play);
    EXPECT_FALSE(o->screenshot);
    EXPECT_FALSE(o->verbose) << "the terminal shows errors only by default";
    EXPECT_FALSE(o->debugLog) << "the log keeps no debug lines by default";

    // A pass-and-play match leaves the colour unset instead of filling in a default; naming one is
    // refused in the table further down.
    o = Parse({"--play", "local", "--players", "4"}, exitCode);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->play, "local");
    EXPECT_FALSE(o->colour);

    o = Parse({"--server", "wss://games.example.org", "--sign-in", "social:ann"}, exitCode);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->server, "wss://games.example.org");
    EXPECT_EQ(o->signIn, "social:ann");
    EXPECT_EQ(Parse({"--sign-in", "anonymous"}, exitCode)->signIn, "anonymous");
}

TEST(LaunchOptionsTest, OnlineMatchesAndInvitations) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> play;
        int players;
        std::vector<std::string> invite;
        bool openChallenge;
    };
    // Without --players the count is 2, and the invitation list does not change it: "bob,cy,dee"
    // is split at the commas into three names while players stays 2.
    const std::vector<Case> cases = {
        {{"--play", "random", "--players", "3"}, "random", 3, {}, false},
        {{"--play", "random"}, "random", 2, {}, false},
        {{"--play", "friends", "--invite", "bob"}, "friends", 2, {"bob"}, false},
        {{"--play", "friends", "--invite", "bob,cy,dee"},
         "friends",
         2,
         {"bob", "cy", "dee"},
         false},
        {{"--open-challenge", "--sign-in", "social:bob"}, std::nullopt, 2, {}, true},
    };
    for (const auto& c : cases) {
        int exitCode = 0;
        const auto o = Parse(c.args, exitCode);
        // The messages index args[1], so a row needs at least two arguments.
        ASSERT_TRUE(o) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(o->play, c.play) << c.args[1];
        EXPECT_EQ(o->players, c.players) << c.args[1];
        EXPECT_EQ(o->invite, c.invite) << c.args[1];
        EXPECT_EQ(o->openChallenge, c.openChallenge) << c.args[1];
    }
}

TEST(LaunchOptionsTest, RefusedCommandLinesExitWithAnError) {
    // Several rows sit just past an accepted line: four invited names where three pass, or 5
    // players where 3 pass. Others give an option without the one it depends on, such as --after
    // without --screenshot.
    const std::vector<std::vector<std::string>> refused = {
        {"--play", "friends"},
        {"--play", "online"},
        {"--play", "friends", "--invite", "a,b,c,d"},
        {"--play", "friends", "--invite", "bob", "--players", "3"},
        {"--play", "random", "--invite", "bob"},
        {"--play", "computer", "--invite", "bob"},
        {"--invite", "bob"},
        {"--play", "random", "--players", "5"},
        {"--play", "random", "--colour", "red"},
        {"--play", "computer", "--players", "5"},
        {"--play", "computer", "--players", "1"},
        {"--players", "3"},
        {"--play", "computer", "--colour", "purple"},
        {"--play", "local", "--colour", "red"},
        {"--screenshot", "shot.png"},
        {"--after", "3"},
        {"--screenshot", "shot.png", "--after", "-1"},
        {"--no-such-option"},
        {"--server", "http://127.0.0.1:8780"},
        {"--server", "ws://host/path"},
        {"--sign-in", "facebook"},
        {"--sign-in", "social:"},
    };
    for (const auto& args : refused) {
        int exitCode = 0;
        EXPECT_FALSE(Parse(args, exitCode)) << args[0];
        // What shells and scripts read as a usage error.
        EXPECT_EQ(exitCode, 2) << args[0];
    }
}

TEST(LaunchOptionsTest, HelpAndVersionExitCleanly) {
    for (const char* flag : {"--help", "--version"}) {
        // Starts at -1 so that the 0 expected below has to be written by the parser.
        int exitCode = -1;
        EXPECT_FALSE(Parse({flag}, exitCode)) << flag;
        EXPECT_EQ(exitCode, 0) << flag;
    }
}

TEST(ChooseServer, TheOptionThenTheStoredSettingThenTheLocalDefault) {
    engine::SettingsStore settings;
    EXPECT_EQ(quartet::app::ChooseServer(std::nullopt, settings), "ws://127.0.0.1:8780");
    settings.SetString("server", "wss://games.example.org");
    EXPECT_EQ(quartet::app::ChooseServer(std::nullopt, settings), "wss://games.example.org");
    EXPECT_EQ(quartet::app::ChooseServer("ws://10.0.0.2:9000", settings), "ws://10.0.0.2:9000");
    settings.SetString("server", "games.example.org");
    EXPECT_EQ(quartet::app::ChooseServer(std::nullopt, settings), "ws://127.0.0.1:8780")
        << "a stored address that cannot be used is passed over";
}
