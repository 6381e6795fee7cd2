/*
 * Hands notices to the desktop's Notify method over D-Bus in one of two ways. A notice without an
 * action gets a bus connection of its own, closed when the call is over. One with an action is
 * queued for a listener thread, started by the first such notice, which keeps its connection open,
 * remembers the action under the notice's id and passes it to the handler on a click. Callers and
 * listener share the queue and the handler under the mutex.
 */
#include "services/DbusNotifier.hpp"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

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

constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

int Open(const std::string& address, BusPtr& out) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (address.empty()) {
        r = sd_bus_open_user(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
        // A bus opened by address must be told that it talks to a message bus, so that it says
        // Hello and gets a name; sd_bus_open_user does this itself.
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    // Taken over after a failure too, so a bus that was created but not started is still released.
    out.reset(bus);
    return r;
}

// Appends the arguments in the order of Notify's signature, susssasa{sv}i. Each step runs only
// while r is not negative, so the caller gets the first failure.
int AppendNotify(sd_bus_message* m, const Notification& n) {
    int r = sd_bus_message_append(m, "susss", "Quartet", 0u, n.SmallIcon.c_str(), n.Title.c_str(),
                                  n.Body.c_str());
    // "default" is what a click on the notice invokes.
    if (r >= 0)
        r = n.Action.empty() ? sd_bus_message_append(m, "as", 0)
                             : sd_bus_message_append(m, "as", 2, "default", "Open");
    // The hints array is opened and closed even without a badge, because the signature needs it,
    // if only empty.
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && n.BadgeNumber)
        r = sd_bus_message_append(m, "{sv}", "x-quartet-badge", "i", *n.BadgeNumber);
    if (r >= 0) r = sd_bus_message_close_container(m);
    // With -1 the desktop decides how long the notice stays.
    if (r >= 0) r = sd_bus_message_append(m, "i", -1);
    return r;
}

// Calls Notify on `bus`; the id the desktop gave the notice, or none (logged).
std::optional<unsigned> Notify(sd_bus* bus, const Notification& notification) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus, &raw, "org.freedesktop.Notifications",
                                           "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "Notify");
    MessagePtr call(raw);
    if (r >= 0) r = AppendNotify(call.get(), notification);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) r = sd_bus_call(bus, call.get(), kCallTimeoutUsec, &error, &reply);
    MessagePtr replyHolder(reply);
    unsigned id = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
    // If building the message failed, the call never ran and error.message is null, so the text
    // comes from the errno in -r.
    if (r < 0) {
        engine::LogError(std::string("notifications: the desktop did not take \"") +
                         notification.Title +
                         "\": " + (error.message ? error.message : std::strerror(-r)));
    }
    // Freed after the log line, which still reads its message.
    sd_bus_error_free(&error);
    if (r < 0) return std::nullopt;
    return id;
}

// Runs inside sd_bus_process on the listener thread, with the notifier given to Listen's match as
// userdata. A signal that cannot be read is ignored.
int OnActionInvoked(sd_bus_message* m, void* userdata, sd_bus_error*) {
    unsigned id = 0;
    const char* key = nullptr;
    if (sd_bus_message_read(m, "us", &id, &key) >= 0 && key)
        static_cast<DbusNotifier*>(userdata)->Chosen(id, key);
    return 0;
}

}  // namespace

DbusNotifier::~DbusNotifier() {
    if (!listener_.joinable()) return;
    listener_.request_stop();
    listener_.join();
}

bool DbusNotifier::Show(const Notification& notification) {
    if (!notification.Action.empty()) {
        std::future<bool> shown;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({notification, {}});
            // The future is taken before the lock is released, since the listener may then swap
            // the queue away.
            shown = requests_.back().shown.get_future();
            if (!listener_.joinable())
                listener_ = std::jthread([this](std::stop_token stop) { Listen(stop); });
        }
        // Waits at most 2 * 5'000'000 microseconds, or 10 s, for the listener's answer.
        return shown.wait_for(std::chrono::microseconds(2 * kCallTimeoutUsec)) ==
                   std::future_status::ready &&
               shown.get();
    }
    BusPtr bus;
    if (const int r = Open(address_, bus); r < 0) {
        if (!missingLogged_.exchange(true))
            engine::LogError(std::string("notifications: no D-Bus session bus (") +
                             std::strerror(-r) + "); notifications are not shown");
        return false;
    }
    return Notify(bus.get(), notification).has_value();
}

void DbusNotifier::SetActionHandler(std::function<void(std::string)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void DbusNotifier::Chosen(unsigned id, const std::string& key) {
    // The signal can name notices of other programs, whose ids are not in the map.
    auto it = actions_.find(id);
    if (key != "default" || it == actions_.end()) return;
    std::function<void(std::string)> handler;
    {
        // The handler is copied and called unlocked, so it may call SetActionHandler without
        // deadlock.
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) handler(it->second);
}

void DbusNotifier::Listen(std::stop_token stop) {
    BusPtr bus;
    sd_bus_slot* slot = nullptr;
    int r = Open(address_, bus);
    if (r >= 0)
        r = sd_bus_match_signal(bus.get(), &slot, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked", OnActionInvoked,
                                this);
    if (r < 0 && !missingLogged_.exchange(true))
        engine::LogError(std::string("notifications: no D-Bus session bus (") + std::strerror(-r) +
                         "); notifications are not shown");
    while (!stop.stop_requested()) {
        std::vector<Request> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(requests_);
        }
        for (Request& request : due) {
            const auto id = r >= 0 ? Notify(bus.get(), request.notification) : std::nullopt;
            // Signals arriving during the call wait for sd_bus_process below, so the action is
            // stored before a click on it is handled.
            if (id) actions_[*id] = request.notification.Action;
            request.shown.set_value(id.has_value());
        }
        if (r < 0) {
            // No bus: requests are refused until the notifier goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Short waits: a new request is taken within a tenth of a second.
        if (sd_bus_process(bus.get(), nullptr) == 0) sd_bus_wait(bus.get(), 100'000);
    }
    // Released before bus closes at the end of the scope; null if no match was made.
    sd_bus_slot_unref(slot);
}

}  // namespace services
