/*
 * Keeps pending notifications sorted by delivery time, gives them ids, and converts the list to
 * and from JSON. Add and FromJson both sort, and TakeDue and NextDue depend on that order, so code
 * that edits the list directly must keep it.
 */
#include "services/PendingNotifications.hpp"

#include <algorithm>
#include <ctime>

namespace services {
namespace {

using Json = nlohmann::json;

// Fractions of a second are dropped, so a time of 10.9 s is stored as 10 and reads back slightly
// earlier.
std::int64_t Seconds(WallClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

Json ToJson(const PendingNotification& p) {
    const Notification& n = p.notification;
    Json j{{"id", p.Id},
           {"title", n.Title},
           {"body", n.Body},
           {"group", n.Group},
           {"deliverAt", Seconds(n.DeliveryTime)},
           {"smallIcon", n.SmallIcon},
           {"largeIcon", n.LargeIcon},
           {"reschedule", p.Reschedule}};
    // Written only when set, so that reading back can tell no badge number from a badge number of
    // 0.
    if (n.BadgeNumber) j["badgeNumber"] = *n.BadgeNumber;
    if (!n.Action.empty()) j["action"] = n.Action;
    return j;
}

PendingNotification PendingFromJson(const Json& j) {
    PendingNotification p;
    p.Id = j.value("id", 0);
    Notification& n = p.notification;
    n.Title = j.value("title", "");
    n.Body = j.value("body", "");
    n.Group = j.value("group", "");
    n.DeliveryTime = WallClock::time_point(std::chrono::seconds(j.value("deliverAt", 0LL)));
    n.SmallIcon = j.value("smallIcon", "");
    n.LargeIcon = j.value("largeIcon", "");
    if (j.contains("badgeNumber")) n.BadgeNumber = j["badgeNumber"].get<int>();
    n.Action = j.value("action", "");
    p.Reschedule = j.value("reschedule", false);
    return p;
}

}  // namespace

const PendingNotification& PendingNotifications::Add(const Notification& notification) {
    pending.push_back({nextId++, notification, false});
    // The sort is stable, so notifications due at the same moment keep the order they were added
    // in.
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.notification.DeliveryTime < b.notification.DeliveryTime;
    });
    // Sorting may have moved the new entry, so it is found again by its id. The returned reference
    // holds only until the list next changes.
    return *std::find_if(pending.begin(), pending.end(),
                         [id = nextId - 1](const auto& p) { return p.Id == id; });
}

void PendingNotifications::SetReschedule(int id, bool reschedule) {
    for (auto& p : pending)
        if (p.Id == id) p.Reschedule = reschedule;
}

std::vector<PendingNotification> PendingNotifications::TakeDue(WallClock::time_point now) {
    std::vector<PendingNotification> due;
    // A notification due exactly at the given time is taken. Due entries are copied out before
    // they are erased.
    std::erase_if(pending, [&](const PendingNotification& p) {
        if (p.notification.DeliveryTime > now) return false;
        due.push_back(p);
        return true;
    });
    return due;
}

std::optional<WallClock::time_point> PendingNotifications::NextDue() const {
    if (pending.empty()) return std::nullopt;
    // The list is sorted, so the first entry is the earliest.
    return pending.front().notification.DeliveryTime;
}

Json PendingNotifications::ToJson() const {
    Json channelList = Json::array(), pendingList = Json::array();
    for (const auto& c : channels)
        channelList.push_back({{"id", c.Id}, {"name", c.Name}, {"description", c.Description}});
    // The namespace is spelled out because the member ToJson hides the free function of that name.
    for (const auto& p : pending) pendingList.push_back(services::ToJson(p));
    return {{"nextId", nextId}, {"channels", channelList}, {"pending", pendingList}};
}

// Missing keys fall back to defaults, but a value of the wrong type makes the whole result empty
// rather than partly filled.
std::optional<PendingNotifications> PendingNotifications::FromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    try {
        PendingNotifications out;
        out.nextId = json.value("nextId", 1);
        for (const auto& c : json.value("channels", Json::array()))
            out.channels.push_back(
                {c.value("id", ""), c.value("name", ""), c.value("description", "")});
        for (const auto& p : json.value("pending", Json::array()))
            out.pending.push_back(PendingFromJson(p));
        std::stable_sort(out.pending.begin(), out.pending.end(), [](const auto& a, const auto& b) {
            return a.notification.DeliveryTime < b.notification.DeliveryTime;
        });
        // Raises the counter above every stored id so none is given twice: a stored nextId of 3
        // beside an entry with id 5 becomes 6.
        for (const auto& p : out.pending) out.nextId = std::max(out.nextId, p.Id + 1);
        return out;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string FormatUtc(WallClock::time_point time, const char* format) {
    const std::time_t t = WallClock::to_time_t(time);
    std::tm tm{};
    // The result goes into a local tm, not the shared buffer gmtime uses, so threads do not
    // overwrite each other's.
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

}  // namespace services
