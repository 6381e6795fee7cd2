#include "services/SystemdUserTimer.hpp"

#include "services/PendingNotifications.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/Log.hpp"
#include "services/Spawn.hpp"

namespace services {
namespace {

// A stable short name for the data directory, so two homes keep two timers of each kind.
std::string UnitPrefix(const std::string& kind, const std::filesystem::path& dataDir) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : dataDir.string()) hash = (hash ^ c) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return "quartet-" + kind + "-" + digits;
}

// A unit name of its own for each arming: the run that re-arms is itself the service of
// the last name, and systemd refuses a transient unit whose name is still loaded.
std::string FreshUnit(const std::string& prefix) {
    std::random_device device;
    const std::uint64_t draw = (std::uint64_t(device()) << 32) | device();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(draw));
    return prefix + "-" + digits;
}

}  // namespace

SystemdUserTimer::SystemdUserTimer(std::filesystem::path executable, std::filesystem::path dataDir,
                                   Runner runner, const std::string& kind)
    : executable_(std::move(executable)),
      dataDir_(std::move(dataDir)),
      runner_(std::move(runner)),
      prefix_(UnitPrefix(kind, dataDir_)) {}

void SystemdUserTimer::Arm(std::optional<WallClock::time_point> due) {
    StopAll();
    if (!due) return;
    Replace({"--on-calendar=" + FormatUtc(*due, "%Y-%m-%d %H:%M:%S UTC"),
             "--timer-property=AccuracySec=1s"});
}

void SystemdUserTimer::ArmRepeating(std::chrono::seconds every) {
    StopAll();
    const std::string seconds = std::to_string(every.count()) + "s";
    Replace({"--on-active=" + seconds, "--on-unit-inactive=" + seconds});
}

void SystemdUserTimer::StopAll() {
    // A pattern, matched against the loaded units: every earlier arming's timer (and the
    // one older versions named without a suffix), never the service that may be running.
    runner_({"systemctl", "--user", "stop", prefix_ + "*.timer"});
}

void SystemdUserTimer::Replace(std::vector<std::string> when) {
    const std::string unit = FreshUnit(prefix_);
    std::vector<std::string> argv{"systemd-run", "--user", "--quiet", "--collect",
                                  "--unit=" + unit};
    argv.insert(argv.end(), when.begin(), when.end());
    argv.insert(argv.end(), {"--setenv=QUARTET_HOME=" + dataDir_.string(), executable_.string(),
                             "--deliver-notifications"});
    if (!runner_(argv)) engine::LogError("timer: systemd-run could not start " + unit + ".timer");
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
