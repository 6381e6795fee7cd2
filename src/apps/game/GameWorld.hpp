#pragma once
// The one place where the game's world is handed its hosted services.
#include <chrono>
#include <optional>
#include <string>

namespace engine {
class Runtime;
class SettingsStore;
}  // namespace engine

namespace quartet::app {

/// The service address of this run: `option` (--server), else the stored setting "server",
/// else ws://127.0.0.1:8780. A stored address that cannot be read is logged and passed over.
std::string ChooseServer(const std::optional<std::string>& option,
                         const engine::SettingsStore& settings);
/// Hands `runtime`'s world all its services: the online ones on one connection to `url`
/// (sign-ins remembered in the data directory), advertising and the desktop reminders; waits up to
/// `wait` for the service to answer, so that the sign-in scene starts online when it can. `caFile`
/// (empty: the system's store) holds the certificates a wss:// server is verified with. False (and
/// logged) when `url` cannot be used.
bool StartServices(engine::Runtime& runtime, const std::string& url, const std::string& caFile = {},
                   std::chrono::milliseconds wait = std::chrono::milliseconds(1500));

}  // namespace quartet::app
