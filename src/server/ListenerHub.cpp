#include "server/ListenerHub.hpp"

#include <algorithm>
#include <set>

#include "protocol/Message.hpp"

namespace server {

using protocol::Value;

ListenerHub::ListenerHub(Store& store, const AccessRules& rules) : store_(store), rules_(rules) {}

void ListenerHub::SendSnapshot(Registration& r, const std::vector<protocol::DocumentEntry>* docs,
                               const std::optional<protocol::DocumentEntry>& doc) {
    auto client = r.client.lock();
    if (!client) return;
    Caller caller{client->Identity().uid};
    Value push{{"push", "snapshot"}, {"listener", r.id}, {"path", r.path.String()}};
    if (docs) {
        Value list = Value::array();
        for (const auto& entry : *docs) {
            r.lastVersion = std::max(r.lastVersion, entry.version);
            auto visible = entry;
            visible.fields = rules_.Project(caller, r.path.Child(entry.id), entry.fields);
            list.push_back(protocol::EntryToJson(visible));
        }
        push["docs"] = std::move(list);
    } else {
        push["exists"] = doc.has_value();
        if (doc) {
            r.lastVersion = std::max(r.lastVersion, doc->version);
            push["data"] = rules_.Project(caller, r.path, doc->fields);
            push["version"] = doc->version;
        }
    }
    client->Send(push.dump());
}

void ListenerHub::Add(const std::shared_ptr<Client>& client, std::int64_t id,
                      const protocol::Path& path) {
    auto r = std::make_shared<Registration>(Registration{client, client.get(), id, path, 0});
    // Held while reading, so a change committed meanwhile is either in this snapshot or
    // published after it; the version check drops the duplicate.
    std::lock_guard lock(mutex_);
    byPath_[path.String()].push_back(r);
    byClient_[client.get()][id] = r;
    if (path.IsCollection()) {
        auto docs = store_.List(path);
        SendSnapshot(*r, &docs, std::nullopt);
    } else {
        SendSnapshot(*r, nullptr, store_.Get(path));
    }
}

bool ListenerHub::Remove(const Client& client, std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto owner = byClient_.find(&client);
    if (owner == byClient_.end()) return false;
    auto it = owner->second.find(id);
    if (it == owner->second.end()) return false;
    auto& list = byPath_[it->second->path.String()];
    std::erase(list, it->second);
    if (list.empty()) byPath_.erase(it->second->path.String());
    owner->second.erase(it);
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

void ListenerHub::Publish(const std::vector<Change>& changes, Scope scope) {
    std::lock_guard lock(mutex_);
    std::set<std::string> listedCollections;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        // Within one batch only the last write of a path is what the listener should see.
        bool superseded =
            i + 1 < changes.size() &&
            std::any_of(changes.begin() + long(i) + 1, changes.end(), [&](const Change& c) {
                return c.version == change.version && c.path == change.path;
            });
        bool documents = scope != Scope::Collections && !superseded;
        auto it = documents ? byPath_.find(change.path.String()) : byPath_.end();
        if (it != byPath_.end()) {
            std::optional<protocol::DocumentEntry> doc;
            if (change.fields)
                doc = protocol::DocumentEntry{change.path.Id(), *change.fields, change.version};
            for (auto& r : it->second) {
                if (change.version <= r->lastVersion) continue;
                r->lastVersion = change.version;
                SendSnapshot(*r, nullptr, doc);
            }
        }
        if (scope == Scope::Documents) continue;
        auto collection = change.path.Parent();
        it = byPath_.find(collection.String());
        if (it == byPath_.end() || !listedCollections.insert(collection.String()).second) continue;
        // One listing per collection and publish: a group commit of many writes to one
        // collection gives its listeners one snapshot holding all of them.
        std::int64_t newest = 0;
        for (const auto& c : changes) {
            if (c.path.Parent() == collection) newest = std::max(newest, c.version);
        }
        auto docs = store_.List(collection);
        for (auto& r : it->second) {
            if (newest <= r->lastVersion) continue;
            r->lastVersion = newest;
            SendSnapshot(*r, &docs, std::nullopt);
        }
    }
}

}  // namespace server
