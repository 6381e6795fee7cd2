// From a start of the home scene to the desktop: the reminder is pending in the store, and
// `quartet --deliver-notifications` after its due time shows it on a private session bus.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "DeviceServices.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/scenes/HomeScene.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/ServerProcess.hpp"

namespace {

// Runs the game binary with `args` and only the environment given; its exit status.
int RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv{QUARTET_GAME_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (auto& s : envCopy) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DeliverNotifications, TheReminderOfAStartIsShownOnTheDesktopOnceDue) {
    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus(dir.Path());
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::RecordingNotificationServer desktop(bus.address());
    ASSERT_TRUE(desktop.Ready());
    const auto home = dir.Path() / "home";
    std::filesystem::create_directories(home);
    {
        engine::Runtime runtime;
        quartet::WorldServices services;
        services.notifications = quartet::app::MakeNotifications(home, false);
        quartet::GameState::Of(runtime).UseServices(services);
        runtime.RegisterScene("Home", quartet::BuildHomeScene);
        runtime.LoadSceneNow("Home");
    }
    const auto store = home / "notifications.json";
    auto json = nlohmann::json::parse(std::ifstream(store));
    ASSERT_EQ(json["pending"].size(), 1u);
    EXPECT_EQ(json["pending"][0]["title"], "Get back to the game!");

    ASSERT_EQ(RunGame({"--deliver-notifications"},
                      {"QUARTET_HOME=" + home.string(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()}),
              0);
    EXPECT_TRUE(desktop.shown().empty()) << "not due for three days";

    json["pending"][0]["deliverAt"] = 1;  // three days later
    std::ofstream(store) << json.dump();
    ASSERT_EQ(RunGame({"--deliver-notifications"},
                      {"QUARTET_HOME=" + home.string(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()}),
              0);
    const auto shown = desktop.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Get back to the game!");
    EXPECT_EQ(shown[0].body, "Notification from my Game");
    EXPECT_TRUE(nlohmann::json::parse(std::ifstream(store))["pending"].empty());
}

}  // namespace
