#pragma once
// Local notifications kept in memory, for tests: what is due is "shown" into a list.
#include "services/LocalNotifications.hpp"
#include "services/PendingNotifications.hpp"

namespace services {

class InMemoryLocalNotifications : public LocalNotifications {
  public:
    void Initialize(std::vector<NotificationChannel> channels) override;
    std::optional<Notification> CreateNotification() override;
    std::optional<PendingNotification> ScheduleNotification(const Notification& n) override;
    void SetReschedule(int id, bool reschedule) override;
    void CancelAllNotifications() override;
    std::vector<PendingNotification> Pending() const override { return list_.pending; }
    void SetActionHandler(std::function<void(std::string)> handler) override {
        actionHandler_ = std::move(handler);
    }
    /// The player chooses the notice `delivered()[index]`; false when it has no action.
    bool Choose(std::size_t index);

    /// Shows what is due at `now`.
    void DeliverDue(WallClock::time_point now);
    /// The channels registered.
    const std::vector<NotificationChannel>& channels() const { return list_.channels; }
    /// Everything shown so far.
    const std::vector<PendingNotification>& delivered() const { return delivered_; }

  private:
    bool initialized_ = false;
    PendingNotifications list_;
    std::vector<PendingNotification> delivered_;
    std::function<void(std::string)> actionHandler_;
};

}  // namespace services
