#include "services/SystemdUserTimer.hpp"

#include "services/PendingNotifications.hpp"

#include <cstdio>
#include <cstdlib>

#include "services/Spawn.hpp"

namespace services {
namespace {

// A stable short name for the data directory, so two homes keep two timers.
std::string UnitName(const std::filesystem::path& dataDir) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : dataDir.string()) hash = (hash ^ c) * 16777619u;
    char name[40];
    std::snprintf(name, sizeof name, "quartet-notifications-%08x", hash);
    return name;
}

}  // namespace

SystemdUserTimer::SystemdUserTimer(std::filesystem::path executable, std::filesystem::path dataDir,
                                   Runner runner)
    : executable_(std::move(executable)),
      dataDir_(std::move(dataDir)),
      runner_(std::move(runner)),
      unit_(UnitName(dataDir_)) {}

void SystemdUserTimer::Arm(std::optional<WallClock::time_point> due) {
    runner_({"systemctl", "--user", "stop", unit_ + ".timer"});
    if (!due) return;
    runner_({"systemd-run", "--user", "--quiet", "--collect", "--unit=" + unit_,
             "--on-calendar=" + FormatUtc(*due, "%Y-%m-%d %H:%M:%S UTC"), "--timer-property=AccuracySec=1s",
             "--setenv=QUARTET_HOME=" + dataDir_.string(), executable_.string(),
             "--deliver-notifications"});
}

bool SystemdUserTimer::UserManagerRuns() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(runtime) / "systemd" / "private", ec);
}

bool SystemdUserTimer::RunQuietly(const std::vector<std::string>& argv) {
    const auto pid = SpawnQuietly(argv);
    return pid && WaitSucceeded(*pid);
}

}  // namespace services
