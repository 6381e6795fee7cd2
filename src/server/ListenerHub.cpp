#include "server/ListenerHub.hpp"

#include <algorithm>

#include "protocol/Message.hpp"

namespace server {

using protocol::DocumentEntry;
using protocol::Value;

ListenerHub::ListenerHub(Store& store, const AccessRules& rules, MetricsRegistry& metrics)
    : store_(store),
      rules_(rules),
      snapshotsSent_(metrics.CounterFor("quartet_listener_snapshots_total",
                                        "Snapshots sent to listeners (the fan-out)")),
      registrations_(metrics.GaugeFor("quartet_listeners", "Live listener registrations")) {}

void ListenerHub::SendSnapshot(Registration& r, const Collection* docs,
                               const std::optional<DocumentEntry>& doc, std::string* shared) {
    auto client = r.client.lock();
    if (!client) return;
    if (doc) r.lastVersion = std::max(r.lastVersion, doc->version);
    // Only user documents look different to different callers; everything else is
    // serialised once per change and shared by every listener of the path.
    bool perCaller = r.path.Segments()[0] == "users";
    snapshotsSent_.Add();
    if (shared && !perCaller && !shared->empty()) {
        client->Send("{\"listener\":" + std::to_string(r.id) + "," + shared->substr(1));
        return;
    }
    Caller caller{client->Identity().uid};
    Value push{{"push", "snapshot"}, {"path", r.path.String()}};
    if (docs) {
        Value list = Value::array();
        for (const auto& [id, entry] : *docs) {
            auto visible = entry;
            visible.fields = rules_.Project(caller, r.path.Child(id), entry.fields);
            list.push_back(protocol::EntryToJson(visible));
        }
        push["docs"] = std::move(list);
    } else {
        push["exists"] = doc.has_value();
        if (doc) {
            push["data"] = rules_.Project(caller, r.path, doc->fields);
            push["version"] = doc->version;
        }
    }
    if (shared && !perCaller) *shared = push.dump();
    push["listener"] = r.id;
    client->Send(push.dump());
}

void ListenerHub::Add(const std::shared_ptr<Client>& client, std::int64_t id,
                      const protocol::Path& path, const std::function<void()>& accepted) {
    // Held while reading, so a change committed meanwhile is either in this snapshot or
    // published after it; the version checks drop the duplicate.
    std::lock_guard lock(mutex_);
    // Read before registering: a failed read must leave no listener behind.
    std::optional<DocumentEntry> doc;
    const Collection* docs = nullptr;
    if (path.IsDocument()) {
        doc = store_.Get(path);
    } else {
        auto cached = collections_.find(path.String());
        if (cached == collections_.end()) {
            Collection fresh;
            for (auto& entry : store_.List(path)) fresh.emplace(entry.id, std::move(entry));
            cached = collections_.emplace(path.String(), std::move(fresh)).first;
        }
        docs = &cached->second;
    }
    auto r = std::make_shared<Registration>(Registration{client, id, path, 0});
    byPath_[path.String()].push_back(r);
    byClient_[client.get()][id] = r;
    registrations_.Add(1);
    accepted();
    SendSnapshot(*r, docs, doc);
}

bool ListenerHub::Remove(const Client& client, std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto owner = byClient_.find(&client);
    if (owner == byClient_.end()) return false;
    auto it = owner->second.find(id);
    if (it == owner->second.end()) return false;
    std::string key = it->second->path.String();
    auto& list = byPath_[key];
    std::erase(list, it->second);
    if (list.empty()) {
        byPath_.erase(key);
        collections_.erase(key);
    }
    owner->second.erase(it);
    registrations_.Add(-1);
    if (owner->second.empty()) byClient_.erase(owner);
    return true;
}

void ListenerHub::RemoveAll(const Client& client) {
    std::vector<std::int64_t> ids;
    {
        std::lock_guard lock(mutex_);
        auto owner = byClient_.find(&client);
        if (owner == byClient_.end()) return;
        for (const auto& [id, r] : owner->second) ids.push_back(id);
    }
    for (auto id : ids) Remove(client, id);
}

std::size_t ListenerHub::CountFor(const Client& client) const {
    std::lock_guard lock(mutex_);
    auto owner = byClient_.find(&client);
    return owner == byClient_.end() ? 0 : owner->second.size();
}

bool ListenerHub::Apply(Collection& docs, const Change& change) {
    auto it = docs.find(change.path.Id());
    if (it != docs.end() && it->second.version >= change.version) return false;
    if (change.fields) {
        docs[change.path.Id()] = DocumentEntry{change.path.Id(), *change.fields, change.version};
        return true;
    }
    if (it == docs.end()) return false;
    docs.erase(it);
    return true;
}

void ListenerHub::Publish(const std::vector<Change>& changes) {
    std::lock_guard lock(mutex_);
    // Collections changed by the batch so far whose snapshot is still to go out.
    std::unordered_map<std::string, bool> dirty;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        // A batch is one change: listeners see its end state, once.
        auto sameBatchLater = [&](auto matches) {
            return std::any_of(changes.begin() + long(i) + 1, changes.end(), [&](const Change& c) {
                return c.version == change.version && matches(c);
            });
        };
        bool lastForPath = !sameBatchLater([&](const Change& c) { return c.path == change.path; });
        if (auto it = byPath_.find(change.path.String()); lastForPath && it != byPath_.end()) {
            std::optional<DocumentEntry> doc;
            if (change.fields)
                doc = DocumentEntry{change.path.Id(), *change.fields, change.version};
            std::string shared;
            for (auto& r : it->second) {
                if (change.version <= r->lastVersion) continue;
                SendSnapshot(*r, nullptr, doc, &shared);
                r->lastVersion = change.version;
            }
        }
        auto collection = change.path.Parent();
        auto cached = collections_.find(collection.String());
        if (cached == collections_.end()) continue;
        bool changed = Apply(cached->second, change);
        auto& pending = dirty[collection.String()];
        pending = pending || changed;
        if (!pending ||
            sameBatchLater([&](const Change& c) { return c.path.Parent() == collection; }))
            continue;
        pending = false;
        std::string shared;
        for (auto& r : byPath_[collection.String()])
            SendSnapshot(*r, &cached->second, std::nullopt, &shared);
    }
}

}  // namespace server
