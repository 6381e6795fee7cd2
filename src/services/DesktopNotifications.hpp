#pragma once
// Local notifications on a desktop: pending ones in a durable store under the data
// directory, each shown when due through the desktop notification service. While the game
// runs a background thread shows them; otherwise a systemd user timer starts
// `quartet --deliver-notifications`, or the game shows what is overdue at its next start.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "services/DbusNotifier.hpp"
#include "services/LocalNotifications.hpp"
#include "services/NotificationStore.hpp"
#include "services/SystemdUserTimer.hpp"

namespace services {

struct DesktopNotificationOptions {
    /// Where the store lives (the data directory).
    std::filesystem::path directory;
    /// The D-Bus address; empty: the user's session bus.
    std::string busAddress;
    /// Arms the wake-up timer; none: no timer (overdue ones wait for the next start).
    std::optional<SystemdUserTimer> timer;
    /// Shows due notifications from a background thread while the object lives.
    bool deliverInBackground = true;
};

class DesktopNotifications : public LocalNotifications {
  public:
    /// Shows what is already overdue, then starts the background delivery.
    explicit DesktopNotifications(DesktopNotificationOptions options);
    ~DesktopNotifications() override;

    void Initialize(std::vector<NotificationChannel> channels) override;
    std::optional<Notification> CreateNotification() override;
    std::optional<PendingNotification> ScheduleNotification(const Notification& n) override;
    void SetReschedule(int id, bool reschedule) override;
    void CancelAllNotifications() override;
    std::vector<PendingNotification> Pending() const override;
    void SetActionHandler(std::function<void(std::string)> handler) override;

    /// Shows what is due at `now` and removes it from the store (what cannot be shown
    /// stays pending); returns how many were shown.
    int DeliverDue(WallClock::time_point now = WallClock::now());
    /// Arms the wake-up timer for the earliest pending notification.
    void ArmTimer();

  private:
    void Changed();
    void Deliver(std::stop_token stop);

    DesktopNotificationOptions options_;
    NotificationStore store_;
    DbusNotifier notifier_;
    bool initialized_ = false;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool changed_ = false;
    std::jthread worker_;
};

}  // namespace services
