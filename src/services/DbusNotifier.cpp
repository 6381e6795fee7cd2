/*
 * Hands one notification to the desktop by a blocking D-Bus call. Show opens a new connection each
 * time, builds the Notify message, sends it and waits for the reply. The sd-bus calls return a
 * negative errno on failure, so each step runs only while r is not negative and the first error is
 * the one reported.
 */
#include "services/DbusNotifier.hpp"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

#include "engine/Log.hpp"

namespace services {
namespace {

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using BusPtr = std::unique_ptr<sd_bus, BusClose>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// Five seconds. DesktopNotifications::DeliverDue calls Show with its store locked, so a silent
// desktop holds up the store for that long per notification.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

int Open(const std::string& address, BusPtr& out) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (address.empty()) {
        r = sd_bus_open_user(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
        // Makes the connection introduce itself to the bus daemon on start, which a bus needs
        // before it routes calls.
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    // Taken over on failure too, so a connection set up halfway is still released.
    out.reset(bus);
    return r;
}

// The arguments must follow the order of Notify's signature, susssasa{sv}i. The 0u replaces no
// earlier notification, the "as" with 0 is an empty action list, and the closing -1 leaves the
// display time to the desktop.
int AppendNotify(sd_bus_message* m, const Notification& n) {
    int r = sd_bus_message_append(m, "susss", "Quartet", 0u, n.SmallIcon.c_str(), n.Title.c_str(),
                                  n.Body.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "as", 0);
    // The hints dictionary is opened and closed even without a badge, because the signature
    // requires it.
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && n.BadgeNumber)
        r = sd_bus_message_append(m, "{sv}", "x-quartet-badge", "i", *n.BadgeNumber);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_append(m, "i", -1);
    return r;
}

}  // namespace

bool DbusNotifier::Show(const Notification& notification) {
    BusPtr bus;
    if (const int r = Open(address_, bus); r < 0) {
        // exchange returns the old value, so only the first failure logs, even with several
        // threads calling.
        if (!missingLogged_.exchange(true))
            engine::LogError(std::string("notifications: no D-Bus session bus (") +
                             std::strerror(-r) + "); notifications are not shown");
        return false;
    }
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus.get(), &raw, "org.freedesktop.Notifications",
                                           "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "Notify");
    MessagePtr call(raw);
    if (r >= 0) r = AppendNotify(call.get(), notification);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) r = sd_bus_call(bus.get(), call.get(), kCallTimeoutUsec, &error, &reply);
    MessagePtr replyHolder(reply);
    if (r < 0) {
        engine::LogError(std::string("notifications: the desktop did not take \"") +
                         notification.Title +
                         "\": " + (error.message ? error.message : std::strerror(-r)));
    }
    // Freed only after the log line above has read its message.
    sd_bus_error_free(&error);
    return r >= 0;
}

}  // namespace services
