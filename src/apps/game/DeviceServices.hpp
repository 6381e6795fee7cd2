#pragma once
// The services of this device that do not need an account: advertising from the ad server
// the settings name, and reminders on the desktop.
#include <filesystem>
#include <memory>
#include <optional>

#include "services/Advertising.hpp"
#include "services/DesktopNotifications.hpp"
#include "services/ServiceConnection.hpp"

namespace engine {
class SettingsStore;
class MainThreadQueue;
}  // namespace engine

namespace quartet::app {

/// Settings key of the VAST ad tag ("{unit}" stands for the ad unit).
inline constexpr const char* kAdTagUrlKey = "adTagUrl";
/// Settings key of the PEM certificates an https ad server is verified against.
inline constexpr const char* kAdCaFileKey = "adCaFile";
/// Settings key of the program a tapped ad's link is opened with (default xdg-open).
inline constexpr const char* kLinkOpenerKey = "linkOpener";

/// The ad tag of the house ads of the game's server.
std::string HouseAdTag(const services::ConnectionOptions& server);
/// Advertising from the ad tag of `settings` (`defaultTag` when none is set), answering on
/// `queue`; an https ad server is verified against the CA file of `settings`, else
/// `defaultCaFile` (empty: the system's store). A tapped ad's link opens with the link
/// opener of `settings`.
std::shared_ptr<services::Advertising> MakeAdvertising(const engine::SettingsStore& settings,
                                                       engine::MainThreadQueue& queue,
                                                       const std::string& defaultTag,
                                                       const std::string& defaultCaFile);
/// Desktop notifications kept in `dataDir`, shown in the background while the game runs;
/// a systemd user timer wakes their delivery when the user's service manager runs.
std::shared_ptr<services::DesktopNotifications> MakeNotifications(
    const std::filesystem::path& dataDir, bool deliverInBackground = true);
/// The timer that wakes turn checks for `dataDir`; none without a user service manager.
std::optional<services::SystemdUserTimer> MakeTurnTimer(const std::filesystem::path& dataDir);
/// `quartet --deliver-notifications`: shows what is due and, while the game is not running,
/// whether an online match has come to the user's turn or a friend has invited them;
/// arms the timer for the rest.
int DeliverNotifications();

}  // namespace quartet::app
