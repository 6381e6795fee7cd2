#pragma once
// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications on the D-Bus session bus).
#include <atomic>
#include <string>

#include "services/LocalNotifications.hpp"

namespace services {

class DbusNotifier {
  public:
    /// `address` of the bus; empty: the user's session bus.
    explicit DbusNotifier(std::string address = {}) : address_(std::move(address)) {}
    /// Shows `notification`; false when it could not be handed over. A missing session
    /// bus is logged once.
    bool Show(const Notification& notification);

  private:
    std::string address_;
    std::atomic<bool> missingLogged_{false};
};

}  // namespace services
