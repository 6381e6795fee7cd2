#pragma once
// The scheduled notifications as a value: identifiers, due selection and the JSON form
// kept in the durable store.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/LocalNotifications.hpp"

namespace services {

struct PendingNotifications {
    int nextId = 1;
    std::vector<NotificationChannel> channels;
    std::vector<PendingNotification> pending;

    /// Adds `notification` under a fresh identifier and returns it.
    const PendingNotification& Add(const Notification& notification);
    /// Sets the flag of pending `id`, if there is one.
    void SetReschedule(int id, bool reschedule);
    /// Removes and returns those due at `now`, earliest first.
    std::vector<PendingNotification> TakeDue(WallClock::time_point now);
    /// The earliest delivery time; none when nothing is pending.
    std::optional<WallClock::time_point> NextDue() const;

    nlohmann::json ToJson() const;
    /// Reads the JSON form; none when it is not one (missing fields take their defaults).
    static std::optional<PendingNotifications> FromJson(const nlohmann::json& json);
};

/// `time` in UTC, written with strftime's `format` (default "dd.MM.yyyy HH:mm:ss").
std::string FormatUtc(WallClock::time_point time, const char* format = "%d.%m.%Y %H:%M:%S");

}  // namespace services
