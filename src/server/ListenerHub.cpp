/*
 * Keeps the live listeners of documents and collections, sends each new one a snapshot of what the
 * store holds, then pushes published changes. For a collection, the versions in a cached copy
 * decide what is news; for a document, the version its registration last saw does. Messages are
 * projected by the access rules and gathered under mutex_, then sent once it is released, while
 * sendOrder_, taken first, keeps them in publish order. Removing and counting listeners take
 * mutex_ alone. A resync compares caches and registrations with the store and publishes the
 * differences as ordinary changes.
 */
#include "server/ListenerHub.hpp"

#include <algorithm>

#include "protocol/Message.hpp"

namespace server {

using protocol::DocumentEntry;
using protocol::Path;
using protocol::Value;

namespace {

// Collections kept up to date after their last listener left.
constexpr std::size_t kIdleCollections = 8;

}  // namespace

ListenerHub::ListenerHub(Store& store, const AccessRules& rules, MetricsRegistry& metrics)
    : store_(store),
      rules_(rules),
      snapshotsSent_(metrics.CounterFor("quartet_listener_snapshots_total",
                                        "Snapshots sent to listeners (the fan-out)")),
      registrations_(metrics.GaugeFor("quartet_listeners", "Live listener registrations")) {}

void ListenerHub::Deliver(const Registrations& to, const Path& path, const BodyFor& body,
                          Deliveries& out, std::vector<std::string> owners) {
    // A body differs between callers only where it shows a caller its own user document
    // (`owners` are the users whose documents a collection body holds); every other caller
    // shares one encoding, whatever the document's size and however many listen.
    const auto& s = path.Segments();
    if (s[0] == "users" && s.size() == 2) owners.push_back(s[1]);
    std::map<std::string, std::shared_ptr<const std::string>> encoded;
    for (const auto& r : to) {
        auto client = r->client.lock();
        // A registration does not keep its client alive; one already gone is passed over,
        // uncounted.
        if (!client) continue;
        snapshotsSent_.Add();
        Caller caller{client->Identity().uid};
        std::string view;
        if (caller.uid && std::find(owners.begin(), owners.end(), *caller.uid) != owners.end())
            view = *caller.uid;
        // If a and b own documents in the push and ten clients of other users listen beside them,
        // three bodies are encoded: one for a, one for b and one under the empty view for the
        // rest.
        auto& shared = encoded[view];
        if (!shared) {
            Value push = body(caller);
            push["push"] = "snapshot";
            push["path"] = path.String();
            shared = std::make_shared<const std::string>(protocol::Encode(push));
        }
        // The listener id differs between clients sharing a body, so it travels in a short prefix
        // of its own.
        out.push_back({std::move(client),
                       Outgoing{"{\"listener\":" + std::to_string(r->id) + ",", shared, 1}});
    }
}

void ListenerHub::SendAll(Deliveries& out) {
    for (auto& d : out) d.client->SendShared(std::move(d.message));
}

// Needs mutex_ held for as long as the returned reference is used. Taking the key out of idle_
// keeps KeepIdle from evicting a collection that has a listener again.
const ListenerHub::Collection& ListenerHub::CachedCollection(const Path& path) {
    auto key = path.String();
    std::erase(idle_, key);
    auto cached = collections_.find(key);
    if (cached != collections_.end()) return cached->second;
    Collection fresh;
    for (auto& entry : store_.List(path)) fresh.emplace(entry.id, std::move(entry));
    return collections_.emplace(key, std::move(fresh)).first->second;
}

// sendOrder_ is held from the read to the send, so a change published meanwhile reaches the client
// after its first snapshot, not before it.
void ListenerHub::Add(const std::shared_ptr<Client>& client, std::int64_t id, const Path& path,
                      const std::function<void()>& accepted) {
    std::lock_guard order(sendOrder_);
    Deliveries out;
    AddLocked(client, id, path, accepted, out);
    SendAll(out);
}

void ListenerHub::AddLocked(const std::shared_ptr<Client>& client, std::int64_t id,
                            const Path& path, const std::function<void()>& accepted,
                            Deliveries& out) {
    // Held while reading, so a change committed meanwhile is either in this snapshot or
    // published after it; the version checks drop the duplicate.
    std::lock_guard lock(mutex_);
    // Read before registering: a failed read must leave no listener behind.
    std::optional<DocumentEntry> doc;
    const Collection* docs = nullptr;
    if (path.IsDocument()) {
        doc = store_.Get(path);
    } else {
        docs = &CachedCollection(path);
    }
    // The version read here is the starting mark: with the document read at 5, a later publish of
    // 5 is skipped and 6 is sent. An absent document or a collection starts at 0.
    auto r = std::make_shared<Registration>(
        Registration{client, id, path, doc ? doc->version : 0, doc.has_value()});
    byPath_[path.String()].push_back(r);
    byClient_[client.get()][id] = r;
    registrations_.Add(1);
    accepted();
    // With a single recipient no owners are needed: the body is built for that very caller, even
    // over the users collection.
    Deliver(
        {r}, path,
        [&](const Caller& caller) {
            if (docs) {
                Value list = Value::array();
                for (const auto& [docId, entry] : *docs) {
                    // Projected on a copy, since the cached entry must keep its full fields for
                    // other callers.
                    auto visible = entry;
                    visible.fields = rules_.Project(caller, path.Child(docId), entry.fields);
                    list.push_back(protocol::EntryToJson(visible));
                }
                return Value{{"docs", std::move(list)}};
            }
            Value body{{"exists", doc.has_value()}};
            if (doc) {
                body["data"] = rules_.Project(caller, path, doc->fields);
                body["version"] = doc->version;
            }
            return body;
        },
        out);
}

// Called when the last listener of a path leaves. Document paths have no cached copy and stop at
// the first check. A ninth idle collection pushes out the one idle longest, which is read from the
// store again on its next listen.
void ListenerHub::KeepIdle(const std::string& key) {
    if (!collections_.contains(key)) return;
    idle_.push_back(key);
    if (idle_.size() <= kIdleCollections) return;
    collections_.erase(idle_.front());
    idle_.pop_front();
}

// Returns false for an unknown client or id, so removing the same listener again leaves the gauge
// alone.
bool ListenerHub::Remove(const Client& client, std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto owner = byClient_.find(&client);
    if (owner == byClient_.end()) return false;
    auto it = owner->second.find(id);
    if (it == owner->second.end()) return false;
    std::string key = it->second->path.String();
    auto& list = byPath_[key];
    std::erase(list, it->second);
    // No empty list stays in byPath_: MissedChanges relies on that when it takes the largest
    // element of a list.
    if (list.empty()) {
        byPath_.erase(key);
        KeepIdle(key);
    }
    owner->second.erase(it);
    registrations_.Add(-1);
    if (owner->second.empty()) byClient_.erase(owner);
    return true;
}

void ListenerHub::RemoveAll(const Client& client) {
    // The ids are copied first because Remove takes mutex_ itself and erases from the map walked
    // here.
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

// Brings a cached collection up to date and tells whether that altered it. With a document cached
// at version 7, a change at 7 or below is old news and one at 8 is taken; deleting a document the
// cache lacks alters nothing.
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

void ListenerHub::PublishDocument(const Change& change, Deliveries& out) {
    auto it = byPath_.find(change.path.String());
    if (it == byPath_.end()) return;
    Registrations due;
    for (auto& r : it->second) {
        if (change.version <= r->lastVersion) continue;
        // Marked before delivery, so the same version is not sent twice; `exists` lets a resync
        // notice a deletion.
        r->lastVersion = change.version;
        r->exists = change.fields.has_value();
        due.push_back(r);
    }
    Deliver(
        due, change.path,
        [&](const Caller& caller) {
            Value body{{"exists", change.fields.has_value()}};
            if (change.fields) {
                body["data"] = rules_.Project(caller, change.path, *change.fields);
                body["version"] = change.version;
            }
            return body;
        },
        out);
}

void ListenerHub::PublishCollection(const Path& collection,
                                    const std::vector<const Change*>& changed, Deliveries& out) {
    auto listeners = byPath_.find(collection.String());
    if (listeners == byPath_.end()) return;
    std::vector<std::string> owners;
    if (collection.Segments().size() == 1 && collection.Segments()[0] == "users") {
        for (const Change* c : changed) owners.push_back(c->path.Id());
    }
    Deliver(
        listeners->second, collection,
        [&](const Caller& caller) {
            Value list = Value::array();
            for (const Change* c : changed) {
                Value entry{{"id", c->path.Id()}, {"version", c->version}};
                if (c->fields) {
                    entry["data"] = rules_.Project(caller, c->path, *c->fields);
                } else {
                    entry["deleted"] = true;
                }
                list.push_back(std::move(entry));
            }
            return Value{{"changes", std::move(list)}};
        },
        out, std::move(owners));
}

// beforeSend runs when the caches are current and the messages built, but before the first one
// leaves; mutex_ is free by then, sendOrder_ is not.
void ListenerHub::Publish(const std::vector<Change>& changes,
                          const std::function<void()>& beforeSend) {
    // Sent in publish order, but after the registrations' lock is let go, so listens and
    // disconnects never wait for the sends.
    std::lock_guard order(sendOrder_);
    Deliveries out;
    PublishLocked(changes, out);
    if (beforeSend) beforeSend();
    SendAll(out);
}

void ListenerHub::PublishLocked(const std::vector<Change>& changes, Deliveries& out) {
    std::lock_guard lock(mutex_);
    // The documents of each collection changed by the batch so far, still to go out.
    std::unordered_map<std::string, std::vector<const Change*>> pending;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        // A batch is one change: listeners see its end state, once.
        auto sameBatchLater = [&](auto matches) {
            return std::any_of(changes.begin() + long(i) + 1, changes.end(), [&](const Change& c) {
                return c.version == change.version && matches(c);
            });
        };
        bool lastForPath = !sameBatchLater([&](const Change& c) { return c.path == change.path; });
        if (lastForPath) PublishDocument(change, out);
        auto collection = change.path.Parent();
        auto cached = collections_.find(collection.String());
        // A collection with listeners has a cached copy, since listening fills it and eviction
        // takes idle ones; without a copy there is nobody to tell.
        if (cached == collections_.end()) continue;
        auto& changed = pending[collection.String()];
        if (Apply(cached->second, change)) {
            std::erase_if(changed, [&](const Change* c) { return c->path == change.path; });
            changed.push_back(&change);
        }
        // Two documents of one collection written at version 12 go out in a single push, on the
        // second one's turn. The list is empty when the cache already held these versions.
        if (changed.empty() ||
            sameBatchLater([&](const Change& c) { return c.path.Parent() == collection; }))
            continue;
        PublishCollection(collection, changed, out);
        changed.clear();
    }
}

void ListenerHub::Resync() {
    std::lock_guard order(sendOrder_);
    Deliveries out;
    std::vector<Change> missed;
    {
        // No publish or listen comes between the read and its delivery: both wait for
        // sendOrder_.
        std::lock_guard lock(mutex_);
        missed = MissedChanges();
    }
    // The differences take the normal path, which advances the caches and marks; it locks mutex_
    // itself, so the block above must have ended.
    PublishLocked(missed, out);
    SendAll(out);
}

std::vector<Change> ListenerHub::MissedChanges() {
    // Collections nobody listens to are read afresh when listened to again.
    for (const auto& key : idle_) collections_.erase(key);
    idle_.clear();
    std::vector<Change> missed;
    for (const auto& [key, docs] : collections_) {
        auto collection = *Path::Parse(key);
        Collection fresh;
        for (auto& entry : store_.List(collection)) fresh.emplace(entry.id, std::move(entry));
        for (auto& [id, entry] : fresh) {
            // Known at 7 and stored at 9 gives a change at 9; equal versions give none.
            auto known = docs.find(id);
            if (known == docs.end() || known->second.version < entry.version)
                missed.push_back(
                    Change{collection.Child(id), std::move(entry.fields), entry.version});
        }
        // A deletion's own version is not stored; one past the last known orders it.
        for (const auto& [id, entry] : docs)
            if (!fresh.contains(id))
                missed.push_back(Change{collection.Child(id), std::nullopt, entry.version + 1});
    }
    for (const auto& [key, registrations] : byPath_) {
        auto path = *Path::Parse(key);
        // Documents of a cached collection were compared above, and those changes reach their own
        // listeners too.
        if (path.IsCollection() || collections_.contains(path.Parent().String())) continue;
        const auto& last = *std::max_element(
            registrations.begin(), registrations.end(),
            [](const auto& a, const auto& b) { return a->lastVersion < b->lastVersion; });
        auto doc = store_.Get(path);
        // Last seen at 7 and now gone becomes a deletion at 8, which passes the version check; if
        // the document was already known to be absent, nothing is sent.
        if (doc && doc->version > last->lastVersion)
            missed.push_back(Change{path, std::move(doc->fields), doc->version});
        else if (!doc && last->exists)
            missed.push_back(Change{path, std::nullopt, last->lastVersion + 1});
    }
    return missed;
}

}  // namespace server
