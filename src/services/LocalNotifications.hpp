#pragma once
// Local notifications: a manager with channels that schedules notifications for a time
// (UTC), assigns each an identifier, cancels them all, and tells which notice was chosen.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

using WallClock = std::chrono::system_clock;

/// A group of notifications the user may treat alike.
struct NotificationChannel {
    std::string Id;
    std::string Name;
    std::string Description;
};

/// One notification to show at `DeliveryTime`.
struct Notification {
    std::string Title;
    std::string Body;
    std::string Group;  ///< the channel's identifier
    WallClock::time_point DeliveryTime{};
    std::string SmallIcon;  ///< empty: the default icon
    std::string LargeIcon;  ///< empty: the default icon
    std::optional<int> BadgeNumber;
    /// Handed back when the player chooses the notice (its default action); empty: the
    /// notice only tells.
    std::string Action;
};

/// A scheduled notification not yet shown.
struct PendingNotification {
    int Id = 0;
    Notification notification;
    /// Kept for the next start of the device when it was switched off meanwhile.
    bool Reschedule = false;
};

/// The local-notification manager of this device.
class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    /// Registers the channels notifications are filed under.
    virtual void Initialize(std::vector<NotificationChannel> channels) = 0;
    /// A new, empty notification; none before Initialize.
    virtual std::optional<Notification> CreateNotification() = 0;
    /// Schedules `notification`; the pending notification with its assigned identifier.
    virtual std::optional<PendingNotification> ScheduleNotification(
        const Notification& notification) = 0;
    /// Sets the reschedule flag of a pending notification.
    virtual void SetReschedule(int id, bool reschedule) = 0;
    /// Cancels every notification scheduled and not yet shown.
    virtual void CancelAllNotifications() = 0;
    /// The notifications scheduled and not yet shown, in delivery order.
    virtual std::vector<PendingNotification> Pending() const = 0;
    /// Receives the `Action` of each notice the player chooses while this object lives,
    /// on any thread (replacing the previous receiver).
    virtual void SetActionHandler(std::function<void(std::string action)> handler) = 0;
};

}  // namespace services
