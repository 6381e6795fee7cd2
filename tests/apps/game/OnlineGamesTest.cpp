// Whole online matches between separate game processes and a real quartet-server, run as a
// player would run them without a window: each its own data directory and sign-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/SettingsStore.hpp"
#include "support/ServerProcess.hpp"
#include "support/TiedChild.hpp"
#include "support/WsTestClient.hpp"

namespace {

using namespace std::chrono_literals;

// A headless game that signs in, starts a two-player match of `mode` ("random", or "friends"
// inviting Nobody) and plays it itself.
pid_t StartGame(const std::filesystem::path& home, unsigned short port, int seed,
                const std::string& mode = "random") {
    std::filesystem::create_directories(home);
    std::vector<std::string> argv{QUARTET_GAME_BINARY,
                                  "--headless",
                                  "--autoplay",
                                  "--fast",
                                  "--server",
                                  "ws://127.0.0.1:" + std::to_string(port),
                                  "--sign-in",
                                  "anonymous",
                                  "--play",
                                  mode,
                                  "--players",
                                  "2",
                                  "--seed",
                                  std::to_string(seed)};
    if (mode == "friends") argv.insert(argv.end(), {"--invite", "Nobody"});
    // Only these: no desktop bus or user manager of the machine running the tests.
    const std::vector<std::string> env{"QUARTET_HOME=" + home.string(), "HOME=" + home.string()};
    return testsupport::SpawnTiedChild(argv, {}, &env);
}

// The exit status of `pid`, or none (and the process killed) when it runs past `limit`.
std::optional<int> ExitWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

TEST(OnlineGames, TwoHeadlessGamesPlayARandomMatchToItsEndAndLeaveNoRoomBehind) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
    testsupport::WsTestClient watcher(server.Port());
    watcher.SignInAnonymously();
    auto rooms = [&] { return watcher.Call({{"op", "get"}, {"path", "allPlayRooms"}})["docs"]; };

    const pid_t first = StartGame(dir.Path() / "first", server.Port(), 1);
    // The second player looks for a room once the first has made one, or both would wait
    // in rooms of their own.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (rooms().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(rooms().size(), 1u) << "the first game made no room";
    const pid_t second = StartGame(dir.Path() / "second", server.Port(), 2);

    // A headless game ends only after the match it played has ended.
    EXPECT_EQ(ExitWithin(first, 300s), 0);
    EXPECT_EQ(ExitWithin(second, 300s), 0);
    // The player who did not finish first deletes the room once its result is stored; a
    // game that stopped right at the end would leave it behind.
    EXPECT_TRUE(rooms().empty()) << rooms().dump();
}

}  // namespace

TEST(OnlineGames, AnOnlineMatchAskedForWithoutTheCoinsEndsTheRunWithStatusTwo) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
    testsupport::WsTestClient watcher(server.Port());
    watcher.SignInAnonymously();
    for (const std::string mode : {"random", "friends"}) {
        SCOPED_TRACE(mode);
        const auto home = dir.Path() / mode;
        std::filesystem::create_directories(home);
        {
            engine::SettingsStore settings(home / "settings.json");
            settings.SetInt("coins", 49);
            ASSERT_TRUE(settings.Flush());
        }
        EXPECT_EQ(ExitWithin(StartGame(home, server.Port(), 3, mode), 60s), 2)
            << "no offline match instead";
    }
    EXPECT_TRUE(watcher.Call({{"op", "get"}, {"path", "allPlayRooms"}})["docs"].empty());
}
