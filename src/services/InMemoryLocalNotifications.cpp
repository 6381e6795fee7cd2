/*
 * Keeps scheduled notifications in a PendingNotifications list and moves them to a delivered list
 * when the caller passes in a time that has reached them. No timer runs, so nothing is shown until
 * DeliverDue is called.
 */
#include "services/InMemoryLocalNotifications.hpp"

namespace services {

void InMemoryLocalNotifications::Initialize(std::vector<NotificationChannel> channels) {
    list_.channels = std::move(channels);
    initialized_ = true;
}

std::optional<Notification> InMemoryLocalNotifications::CreateNotification() {
    if (!initialized_) return std::nullopt;
    return Notification{};
}

std::optional<PendingNotification> InMemoryLocalNotifications::ScheduleNotification(
    const Notification& n) {
    return list_.Add(n);
}

void InMemoryLocalNotifications::SetReschedule(int id, bool reschedule) {
    list_.SetReschedule(id, reschedule);
}

void InMemoryLocalNotifications::CancelAllNotifications() {
    // Channels, delivered notices and the id counter stay, so later notifications do not reuse
    // cancelled ids.
    list_.pending.clear();
}

void InMemoryLocalNotifications::DeliverDue(WallClock::time_point now) {
    for (auto& p : list_.TakeDue(now)) delivered_.push_back(std::move(p));
}

bool InMemoryLocalNotifications::Choose(std::size_t index) {
    // An index past the end throws std::out_of_range.
    const std::string& action = delivered_.at(index).notification.Action;
    if (action.empty() || !actionHandler_) return false;
    actionHandler_(action);
    return true;
}

}  // namespace services
