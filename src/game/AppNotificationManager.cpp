/*
 * Builds local notifications and hands them to the device's notification manager. On waking, the
 * component registers the game's channel, clears what was scheduled and queues one reminder for a
 * later day. The static methods need no component: they take a manager from the caller and deliver
 * a notice at once, with the turn notice passing through a check of the window's focus. Both
 * routes translate the texts and set the channel before scheduling.
 */
#include "game/AppNotificationManager.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/text/Translation.hpp"
#include "services/PendingNotifications.hpp"

namespace quartet {
namespace {

using namespace std::chrono_literals;

// Schedules `n` and sets the flag on what comes back; the identifier the manager gave it,
// none when it gave no notification.
std::optional<int> Schedule(services::LocalNotifications& manager, services::Notification n,
                            bool reschedule) {
    auto pending = manager.ScheduleNotification(n);
    if (!pending) return std::nullopt;
    manager.SetReschedule(pending->Id, reschedule);
    return pending->Id;
}

}  // namespace

// `manager` has to be set before this runs, since the member methods called below use it
// unchecked. The channel is registered first because the reminder is filed under it.
void AppNotificationManager::Awake() {
    if (!manager) {
        engine::LogError("AppNotificationManager: no notifications manager is set");
        return;
    }
    InitializeGameChannel();
    ScheduleNotificationForUnactivity();
}

// The channel's title and description are the same strings the reminder uses as its title and
// body, so changing one changes both.
services::NotificationChannel AppNotificationManager::GameChannel() {
    return {NOTIFICATION_CHANNEL_ID, GAME_NOTIFICATION_CHANNEL_TITLE,
            GAME_NOTIFICATION_CHANNEL_DESCRIPTION};
}

void AppNotificationManager::InitializeGameChannel() {
    RegisterGameChannel(*manager);
}

void AppNotificationManager::RegisterGameChannel(services::LocalNotifications& notifications) {
    notifications.Initialize({GameChannel()});
}

void AppNotificationManager::ScheduleNotificationForUnactivity() {
    // Without this, each start would leave one more reminder queued. It clears all notifications
    // of this manager, not just the reminder.
    manager->CancelAllNotifications();
    ScheduleNotificationForUnactivity(DISPLAY_NOTIFICATION_AFTER_DAYS);
}

// Cancels nothing itself, so repeated calls add up. Days are counted as spans of 24 hours: with 3,
// a call on Monday at 10:00 UTC aims at Thursday 10:00 UTC.
void AppNotificationManager::ScheduleNotificationForUnactivity(int daysIncrement) {
    SendNotification(GAME_NOTIFICATION_CHANNEL_TITLE, GAME_NOTIFICATION_CHANNEL_DESCRIPTION,
                     services::WallClock::now() + daysIncrement * 24h, std::nullopt, false,
                     NOTIFICATION_CHANNEL_ID, "", "");
}

// `title` and `body` are passed untranslated, as Tr is applied here. If the manager creates or
// schedules no notification, the method returns without logging.
void AppNotificationManager::SendNotification(const std::string& title, const std::string& body,
                                              services::WallClock::time_point deliveryTime,
                                              std::optional<int> badgeNumber, bool reschedule,
                                              const std::string& channelId,
                                              const std::string& smallIcon,
                                              const std::string& largeIcon) {
    auto notification = manager->CreateNotification();
    if (!notification) return;
    notification->Title = Tr(title);
    notification->Body = Tr(body);
    notification->Group = channelId.empty() ? NOTIFICATION_CHANNEL_ID : channelId;
    notification->DeliveryTime = deliveryTime;
    notification->SmallIcon = smallIcon;
    notification->LargeIcon = largeIcon;
    // With no number given, the badge keeps whatever value the manager created it with.
    if (badgeNumber) notification->BadgeNumber = *badgeNumber;
    const auto id = Schedule(*manager, *notification, reschedule);
    if (!id) return;
    engine::Log("Queued notification for unactivity with ID \"" + std::to_string(*id) +
                "\" at time " + services::FormatUtc(deliveryTime));
}

void AppNotificationManager::NotifyTurn(engine::Runtime& runtime,
                                        services::LocalNotifications& manager) {
    NotifyNow(runtime, manager, TURN_NOTIFICATION_TITLE, TURN_NOTIFICATION_BODY);
}

void AppNotificationManager::NotifyNow(engine::Runtime& runtime,
                                       services::LocalNotifications& manager,
                                       const std::string& title, const std::string& body) {
    // Focus is read at the moment of the call; a notice held back here is dropped, not queued for
    // later.
    if (!runtime.screen().focused) SendNow(manager, title, body);
}

// Does not look at the focus, so callers who care go through NotifyNow. Delivery is an ordinary
// schedule with the current time, and the identifier is discarded, so the caller cannot cancel
// this notice by it.
void AppNotificationManager::SendNow(services::LocalNotifications& manager,
                                     const std::string& title, const std::string& body,
                                     const std::string& action) {
    auto notification = manager.CreateNotification();
    if (!notification) return;
    notification->Title = Tr(title);
    notification->Body = Tr(body);
    notification->Action = action;
    notification->Group = NOTIFICATION_CHANNEL_ID;
    notification->DeliveryTime = services::WallClock::now();
    Schedule(manager, *notification, false);
}

}  // namespace quartet
