#include "services/SystemdUserTimer.hpp"

#include "services/PendingNotifications.hpp"

#include <cstdio>
#include <cstdlib>

#include "services/Spawn.hpp"

namespace services {
namespace {

// A stable short name for the data directory, so two homes keep two timers of each kind.
std::string UnitName(const std::string& kind, const std::filesystem::path& dataDir) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : dataDir.string()) hash = (hash ^ c) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return "quartet-" + kind + "-" + digits;
}

}  // namespace

SystemdUserTimer::SystemdUserTimer(std::filesystem::path executable, std::filesystem::path dataDir,
                                   Runner runner, const std::string& kind)
    : executable_(std::move(executable)),
      dataDir_(std::move(dataDir)),
      runner_(std::move(runner)),
      unit_(UnitName(kind, dataDir_)) {}

void SystemdUserTimer::Arm(std::optional<WallClock::time_point> due) {
    runner_({"systemctl", "--user", "stop", unit_ + ".timer"});
    if (!due) return;
    Run({"--on-calendar=" + FormatUtc(*due, "%Y-%m-%d %H:%M:%S UTC"),
         "--timer-property=AccuracySec=1s"});
}

void SystemdUserTimer::ArmRepeating(std::chrono::seconds every) {
    runner_({"systemctl", "--user", "stop", unit_ + ".timer"});
    const std::string seconds = std::to_string(every.count()) + "s";
    Run({"--on-active=" + seconds, "--on-unit-inactive=" + seconds});
}

void SystemdUserTimer::Run(std::vector<std::string> when) {
    std::vector<std::string> argv{"systemd-run", "--user", "--quiet", "--collect",
                                  "--unit=" + unit_};
    argv.insert(argv.end(), when.begin(), when.end());
    argv.insert(argv.end(), {"--setenv=QUARTET_HOME=" + dataDir_.string(), executable_.string(),
                             "--deliver-notifications"});
    runner_(argv);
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
