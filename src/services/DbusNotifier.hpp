#pragma once
// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications on the D-Bus session bus). A notice with an action is
// shown from a connection that stays open and hears which notice the player chooses.
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/LocalNotifications.hpp"

namespace services {

class DbusNotifier {
  public:
    /// `address` of the bus; empty: the user's session bus.
    explicit DbusNotifier(std::string address = {}) : address_(std::move(address)) {}
    ~DbusNotifier();
    DbusNotifier(const DbusNotifier&) = delete;
    DbusNotifier& operator=(const DbusNotifier&) = delete;
    /// Shows `notification`; false when it could not be handed over. A missing session
    /// bus is logged once.
    bool Show(const Notification& notification);
    /// Receives the action of each notice shown here that the player chooses, on the
    /// notifier's own thread.
    void SetActionHandler(std::function<void(std::string)> handler);
    /// The desktop says the player invoked `key` on the notice `id` ("default": a click);
    /// called on the notifier's own thread.
    void Chosen(unsigned id, const std::string& key);

  private:
    struct Request {
        Notification notification;
        std::promise<bool> shown;
    };
    // The connection that shows notices with actions and hears the choices.
    void Listen(std::stop_token stop);

    std::string address_;
    std::atomic<bool> missingLogged_{false};
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<unsigned, std::string> actions_;  // notice id -> action; listener thread only
    std::function<void(std::string)> handler_;
    std::jthread listener_;
};

}  // namespace services
