/*
 * Keeps scheduled notices in the store and shows each when it falls due. Scheduling and cancelling
 * change the store first and then wake the worker thread, which rearms the timer, delivers what is
 * due and sleeps until the next due time. The store carries the data, while changed_ only tells
 * the worker to look again.
 */
#include "services/DesktopNotifications.hpp"

namespace services {

DesktopNotifications::DesktopNotifications(DesktopNotificationOptions options)
    : options_(std::move(options)), store_(options_.directory), notifier_(options_.busAddress) {
    // Runs before the worker exists, so overdue notices are handled by the time the constructor
    // returns.
    DeliverDue();
    if (options_.deliverInBackground)
        worker_ = std::jthread([this](std::stop_token stop) { Deliver(stop); });
}

DesktopNotifications::~DesktopNotifications() {
    if (worker_.joinable()) {
        // The waits in Deliver take the stop token, so this ends even an open-ended sleep.
        worker_.request_stop();
        worker_.join();
    }
}

void DesktopNotifications::Initialize(std::vector<NotificationChannel> channels) {
    store_.Update([&](PendingNotifications& list) { list.channels = std::move(channels); });
    initialized_ = true;
}

std::optional<Notification> DesktopNotifications::CreateNotification() {
    if (!initialized_) return std::nullopt;
    return Notification{};
}

std::optional<PendingNotification> DesktopNotifications::ScheduleNotification(
    const Notification& n) {
    PendingNotification added;
    store_.Update([&](PendingNotifications& list) { added = list.Add(n); });
    Changed();
    return added;
}

void DesktopNotifications::SetReschedule(int id, bool reschedule) {
    store_.Update([&](PendingNotifications& list) { list.SetReschedule(id, reschedule); });
}

void DesktopNotifications::CancelAllNotifications() {
    // Only the pending notices go; the channels stay.
    store_.Update([](PendingNotifications& list) { list.pending.clear(); });
    Changed();
}

std::vector<PendingNotification> DesktopNotifications::Pending() const {
    return store_.Read().pending;
}

void DesktopNotifications::SetActionHandler(std::function<void(std::string)> handler) {
    notifier_.SetActionHandler(std::move(handler));
}

int DesktopNotifications::DeliverDue(WallClock::time_point now) {
    // A plain read first spares the locked update when nothing is due.
    const auto next = store_.Read().NextDue();
    if (!next || *next > now) return 0;
    int shown = 0;
    // Shown while the store is locked, so a timer-started delivery cannot show them twice.
    store_.Update([&](PendingNotifications& list) {
        for (auto& due : list.TakeDue(now)) {
            if (notifier_.Show(due.notification)) {
                ++shown;
            } else {
                // Put back because it was taken from the list above.
                list.pending.push_back(std::move(due));
            }
        }
    });
    return shown;
}

void DesktopNotifications::ArmTimer() {
    if (options_.timer) options_.timer->Arm(store_.Read().NextDue());
}

void DesktopNotifications::Changed() {
    {
        std::lock_guard lock(mutex_);
        changed_ = true;
    }
    wake_.notify_all();
}

void DesktopNotifications::Deliver(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool rearm = false;
        {
            std::unique_lock lock(mutex_);
            // Cleared before arming, so a change made meanwhile sets it again and gets another
            // pass.
            rearm = std::exchange(changed_, false);
        }
        if (rearm) ArmTimer();
        DeliverDue();
        const auto next = store_.Read().NextDue();
        // A change after the read of next has already set changed_, so the wait returns at once
        // instead of sleeping towards an outdated time.
        std::unique_lock lock(mutex_);
        auto woken = [this] { return changed_; };
        if (next)
            wake_.wait_until(lock, stop, *next, woken);
        else
            wake_.wait(lock, stop, woken);
    }
}

}  // namespace services
