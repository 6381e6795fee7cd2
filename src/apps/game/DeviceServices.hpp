#pragma once
// The services of this device that do not need an account: advertising from the ad server
// the settings name, and reminders on the desktop.
#include <filesystem>
#include <memory>

#include "services/Advertising.hpp"
#include "services/DesktopNotifications.hpp"

namespace engine {
class SettingsStore;
class MainThreadQueue;
}  // namespace engine

namespace quartet::app {

/// Settings key of the VAST ad tag ("{unit}" stands for the ad unit), and its default: the
/// house ads of the local quartet-server.
inline constexpr const char* kAdTagUrlKey = "adTagUrl";
inline constexpr const char* kDefaultAdTagUrl = "http://127.0.0.1:8780/ads/vast?unit={unit}";

/// Advertising from the ad tag of `settings`, answering on `queue`.
std::shared_ptr<services::Advertising> MakeAdvertising(const engine::SettingsStore& settings,
                                                       engine::MainThreadQueue& queue);
/// Desktop notifications kept in `dataDir`, shown in the background while the game runs;
/// a systemd user timer wakes their delivery when the user's service manager runs.
std::shared_ptr<services::DesktopNotifications> MakeNotifications(
    const std::filesystem::path& dataDir, bool deliverInBackground = true);
/// `quartet --deliver-notifications`: shows what is due, arms the timer for the rest.
int DeliverNotifications();

}  // namespace quartet::app
