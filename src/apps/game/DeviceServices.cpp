/*
 * Builds the device-side services from settings and the data directory: advertising, desktop
 * notifications and the systemd user timers that start this program again. DeliverNotifications is
 * the background run, which shows what is due, checks on turns and arms the next timer before it
 * exits.
 */
#include "DeviceServices.hpp"

#include <cstdio>
#include <system_error>

#include "TurnWatch.hpp"
#include "base/DataDirectory.hpp"
#include "engine/SettingsStore.hpp"
#include "services/LinkOpener.hpp"
#include "services/VastAdSource.hpp"

namespace quartet::app {
namespace {

// This program, for the timer to start again.
std::filesystem::path ThisProgram() {
    // The link names the running binary wherever it was started from; if it cannot be read, the
    // bare program name is used.
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("quartet") : path;
}

}  // namespace

std::string HouseAdTag(const services::ConnectionOptions& server) {
    return std::string(server.tls ? "https://" : "http://") + server.host + ":" +
           std::to_string(server.port) + "/ads/vast?unit={unit}";
}

std::shared_ptr<services::Advertising> MakeAdvertising(const engine::SettingsStore& settings,
                                                       engine::MainThreadQueue& queue,
                                                       const std::string& defaultTag,
                                                       const std::string& defaultCaFile) {
    const std::string tag = settings.GetString(kAdTagUrlKey, defaultTag);
    const std::string caFile = settings.GetString(kAdCaFileKey, defaultCaFile);
    // Shared with the callback below, which keeps the opener alive as long as the advertising may
    // call it.
    auto opener = std::make_shared<services::LinkOpener>(
        settings.GetString(kLinkOpenerKey, services::kDefaultLinkOpener));
    return std::make_shared<services::Advertising>(
        std::make_shared<services::VastAdSource>(tag, queue, caFile),
        [opener](const std::string& url) { opener->Open(url); });
}

std::shared_ptr<services::DesktopNotifications> MakeNotifications(
    const std::filesystem::path& dataDir, bool deliverInBackground) {
    services::DesktopNotificationOptions options;
    options.directory = dataDir;
    options.deliverInBackground = deliverInBackground;
    // Without a running user manager the timer stays unset.
    if (services::SystemdUserTimer::UserManagerRuns())
        options.timer.emplace(ThisProgram(), dataDir, &services::SystemdUserTimer::RunQuietly);
    return std::make_shared<services::DesktopNotifications>(std::move(options));
}

// Empty when no user manager runs. The name "turns" tells this timer from the one in
// MakeNotifications, which passes none.
std::optional<services::SystemdUserTimer> MakeTurnTimer(const std::filesystem::path& dataDir) {
    if (!services::SystemdUserTimer::UserManagerRuns()) return std::nullopt;
    return services::SystemdUserTimer(ThisProgram(), dataDir,
                                      &services::SystemdUserTimer::RunQuietly, "turns");
}

int DeliverNotifications() {
    const auto dir = base::DataDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Whatever was due is shown as the manager opens its store.
    auto notifications = MakeNotifications(dir, false);
    // The turn check runs before ArmTimer, so the timer is armed from the notifications as the
    // check leaves them.
    TurnWatch(dir, MakeTurnTimer(dir)).Check(*notifications);
    notifications->ArmTimer();
    std::printf("%zu notifications pending\n", notifications->Pending().size());
    return 0;
}

}  // namespace quartet::app
