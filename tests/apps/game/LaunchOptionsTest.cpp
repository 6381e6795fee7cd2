#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LaunchOptions.hpp"

namespace {

using quartet::app::LaunchOptions;

std::optional<LaunchOptions> Parse(std::vector<std::string> args, int& exitCode) {
    args.insert(args.begin(), "quartet");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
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
    auto o = Parse({"--play", "computer", "--players", "3", "--colour", "blue", "--autoplay",
                    "--screenshot", "shot.png", "--after", "2.5", "--fast", "--frame-stats", "--verbose"},
                   exitCode);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->verbose);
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

    o = Parse({"--play", "local", "--players", "4"}, exitCode);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->play, "local");
    EXPECT_FALSE(o->colour);
}

TEST(LaunchOptionsTest, RefusedCommandLinesExitWithAnError) {
    const std::vector<std::vector<std::string>> refused = {
        {"--play", "friends"},
        {"--play", "computer", "--players", "5"},
        {"--play", "computer", "--players", "1"},
        {"--players", "3"},
        {"--play", "computer", "--colour", "purple"},
        {"--play", "local", "--colour", "red"},
        {"--screenshot", "shot.png"},
        {"--after", "3"},
        {"--screenshot", "shot.png", "--after", "-1"},
        {"--no-such-option"},
    };
    for (const auto& args : refused) {
        int exitCode = 0;
        EXPECT_FALSE(Parse(args, exitCode)) << args[0];
        EXPECT_NE(exitCode, 0) << args[0];
    }
}

TEST(LaunchOptionsTest, HelpExitsCleanly) {
    int exitCode = -1;
    EXPECT_FALSE(Parse({"--help"}, exitCode));
    EXPECT_EQ(exitCode, 0);
}
