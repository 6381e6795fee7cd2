#pragma once
// Registers the game's notification channel and schedules the reminder to come back three
// days after the last start (UTC); every start pushes that reminder back. The turn notice
// goes out when an online match reaches this user's turn while the window is not focused,
// or, while the game is not running, when a turn check finds a match at the user's turn.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/text/Translation.hpp"
#include "services/LocalNotifications.hpp"

namespace engine {
class Text;
}

namespace quartet {

class AppNotificationManager : public engine::Behaviour<AppNotificationManager> {
  public:
    static constexpr const char* NOTIFICATION_CHANNEL_ID = "notification_channel_id";
    static constexpr const char* GAME_NOTIFICATION_CHANNEL_TITLE = TrNoop("Get back to the game!");
    static constexpr const char* GAME_NOTIFICATION_CHANNEL_DESCRIPTION =
        TrNoop("Notification from my Game");
    static constexpr int DISPLAY_NOTIFICATION_AFTER_DAYS = 3;
    static constexpr const char* TURN_NOTIFICATION_TITLE = TrNoop("It's your turn!");
    static constexpr const char* TURN_NOTIFICATION_BODY = TrNoop("Your friend has played");

    /// The device's local-notification manager; set with the scene.
    std::shared_ptr<services::LocalNotifications> manager;
    /// A text element of the scene; nothing is written to it.
    engine::Ref<engine::Text> notificationScheduledText;

    /// Registers the channel and schedules the reminder (earlier ones are cancelled).
    void Awake() override;

    /// The game's one channel.
    static services::NotificationChannel GameChannel();
    /// Builds the one channel and initialises `manager` with it.
    void InitializeGameChannel();
    /// Initialises `notifications` with the game's one channel.
    static void RegisterGameChannel(services::LocalNotifications& notifications);
    /// Cancels every scheduled notification, then schedules the reminder in three days.
    void ScheduleNotificationForUnactivity();
    /// Schedules the reminder `daysIncrement` days from now (UTC).
    void ScheduleNotificationForUnactivity(int daysIncrement);
    /// Schedules one notification; an empty `channelId` files it under
    /// NOTIFICATION_CHANNEL_ID.
    void SendNotification(const std::string& title, const std::string& body,
                          services::WallClock::time_point deliveryTime,
                          std::optional<int> badgeNumber, bool reschedule,
                          const std::string& channelId, const std::string& smallIcon,
                          const std::string& largeIcon);

    /// An online match reached this user's turn: "It's your turn!" now, unless the window
    /// has the focus (the user sees the match then).
    static void NotifyTurn(engine::Runtime& runtime, services::LocalNotifications& manager);
    /// Shows `title` and `body` now, unless the window has the focus.
    static void NotifyNow(engine::Runtime& runtime, services::LocalNotifications& manager,
                          const std::string& title, const std::string& body);
    /// Shows `title` and `body` now, on the game's channel (which `manager` must have);
    /// choosing the notice hands back `action` (none when empty).
    static void SendNow(services::LocalNotifications& manager, const std::string& title,
                        const std::string& body, const std::string& action = "");
};

}  // namespace quartet
